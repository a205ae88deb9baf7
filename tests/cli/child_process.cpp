/*
 * Starts programs with posix_spawn, waits for them and gathers what they wrote. SpawnProgram does
 * the starting: SpawnOvixPlay and RunOnTerminal only fill in a SpawnIo for it, and the pid it
 * returns goes to WaitChild, which reaps the child and turns its end into one number. RunOvixPlay
 * joins these steps around a ScratchDir. OutputBytes and WaitForOutput look at a child that is
 * still running, through /proc, so they have to be called before WaitChild has reaped it. The file
 * helpers report failure by an empty result or false.
 */
#include "tests/cli/child_process.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

ScratchDir::ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ovix-play-test.XXXXXX").string();
    // mkdtemp writes the name over the X's in place, so it needs this writable copy. On failure
    // path_ stays empty, and the destructor then removes nothing.
    if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
}

ScratchDir::~ScratchDir() {
    // With an error_code a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                   const SpawnIo& io) {
    // The pointers borrow the strings of program and args, which outlive the spawn call. The list
    // must end in a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    const struct {
        int fd;
        const std::string& path;
        int flags;
    } kStd[] = {{STDIN_FILENO, io.in, O_RDONLY},
                {STDOUT_FILENO, io.out, O_WRONLY | O_CREAT | O_TRUNC},
                {STDERR_FILENO, io.err, O_WRONLY | O_CREAT | O_TRUNC}};
    for (const auto& s : kStd) {
        if (s.path.empty())
            posix_spawn_file_actions_addclose(&actions, s.fd);
        else
            posix_spawn_file_actions_addopen(&actions, s.fd, s.path.c_str(), s.flags, 0644);
    }
    // posix_spawn sets no limits: the child inherits ours, so set it around the call (the
    // tests run one at a time).
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit moves: the hard one stays as it was, so the old value can be put back
    // without privileges.
    if (io.fsize > 0) {
        rlimit limit = saved;
        limit.rlim_cur = io.fsize;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // Restored whether or not the spawn worked, or the test's own files would be limited too.
    if (io.fsize > 0) setrlimit(RLIMIT_FSIZE, &saved);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number and leaves pid meaningless when it fails, so rc decides.
    return rc == 0 ? pid : -1;
}

pid_t SpawnOvixPlay(const std::vector<std::string>& args, const std::string& outpath,
                    const std::string& errpath) {
    SpawnIo io;
    io.out = outpath;
    io.err = errpath;
    return SpawnProgram(std::string(OVIX_BIN_DIR) + "/ovix-play", args, io);
}

int WaitChild(pid_t pid) {
    // The -1 of a failed spawn must not go further: to waitpid it means any child, to kill every
    // process we may signal.
    if (pid <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0) return -1;
        // Past the deadline the child is killed and then reaped by a blocking wait, so no zombie
        // is left. The result is -1, not the 137 (128 + 9) of a child killed by someone else.
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

ChildResult RunOvixPlay(const std::vector<std::string>& args) {
    ScratchDir dir;
    ChildResult r;
    r.status = WaitChild(SpawnOvixPlay(args, dir.File("out"), dir.File("err")));
    // Read after the wait, when the output is complete, and before dir goes and takes the files
    // along.
    r.out = ReadText(dir.File("out"));
    r.err = ReadText(dir.File("err"));
    return r;
}

uint64_t OutputBytes(pid_t pid, const std::string& folder) {
    uint64_t most = 0;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
        std::error_code lec;
        const std::string target = std::filesystem::read_symlink(entry.path(), lec).string();
        // The slash keeps /tmp/a from matching a file in /tmp/ab.
        if (lec || target.rfind(folder + "/", 0) != 0) continue;
        struct stat st {};
        // stat follows the /proc link to the open file itself, so it works even when that file has
        // no name in the folder.
        if (stat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            most = std::max(most, static_cast<uint64_t>(st.st_size));
    }
    return most;
}

bool WaitForOutput(pid_t pid, const std::string& folder, uint64_t bytes) {
    // 12000 looks, 5 ms apart, make the minute.
    for (int i = 0; i < 12000; ++i) {
        if (OutputBytes(pid, folder) > bytes) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TerminalRun RunOnTerminal(const std::vector<std::string>& args, const std::string& outpath) {
    TerminalRun run;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    // The other side can be opened by its name only after grantpt and unlockpt.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
    SpawnIo io;
    io.out = outpath;
    io.err = ptsname(master);
    const pid_t pid = SpawnProgram(std::string(OVIX_BIN_DIR) + "/ovix-play", args, io);
    for (;;) { // read until the child (and every child of it) has closed its side
        pollfd p{master, POLLIN, 0};
        // Twenty seconds without output end the reading; WaitChild then deals with a child that
        // hangs.
        if (poll(&p, 1, 20000) <= 0) break;
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        // On Linux the read fails with EIO once the other side is closed, so an error is the usual
        // end here.
        if (n <= 0) break;
        run.seen.append(buf, static_cast<size_t>(n));
    }
    // Waiting comes after reading: a child blocked on a full terminal buffer would never exit.
    run.status = WaitChild(pid);
    close(master);
    return run;
}

std::vector<std::string> FolderNames(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return bytes;
    uint8_t buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

std::string ReadText(const std::string& path) {
    const std::vector<uint8_t> b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose writes out what is still buffered, so its result counts too. It stands first so that
    // the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}
