// The exchange through the real program start: a copy of ovix-play with a stand-in tarnok beside
// it (the player looks beside its own executable first), ended by real signals.
#include "vtx_fixture.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// True when pid names no process, or only a zombie that its new parent has not reaped yet.
bool Gone(pid_t pid) {
    if (kill(pid, 0) != 0) return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
    const size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z';
}

// Waits (1 ms steps, at most 20 s) until done() holds.
template <typename F> bool Await(F done) {
    for (int i = 0; i < 20000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// The pid a stand-in wrote into path (-1 while there is none).
pid_t ReadPid(const fs::path& path) {
    std::ifstream in(path);
    pid_t pid = -1;
    return in >> pid ? pid : -1;
}

class VtxProgram : public VtxTest {
  protected:
    void SetUp() override {
        VtxTest::SetUp();
        fs::create_directories(dir_ / "bin");
        fs::create_directories(dir_ / "tmp");
    }
    // Copies the program beside a stand-in tarnok of body (a shell script).
    std::string Install(const char* program, const std::string& tarnokbody) {
        const fs::path copy = dir_ / "bin" / program;
        fs::copy_file(fs::path(OVIX_BIN_DIR) / program, copy);
        WriteScript("bin/tarnok", tarnokbody);
        return copy.string();
    }
    // Starts program with args, TMPDIR in the test's folder and stderr into its file "err".
    pid_t Spawn(const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> env = {"TMPDIR=" + (dir_ / "tmp").string(),
                                        "PATH=/usr/bin:/bin",
                                        "OVIX_AUDIO_DEVICE=null",
                                        "QT_QPA_PLATFORM=offscreen",
                                        "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                                        "HOME=" + dir_.string()};
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> argp, envp;
        for (std::string& a : argv)
            argp.push_back(a.data());
        argp.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int error =
            posix_spawn(&pid, program.c_str(), &actions, nullptr, argp.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return error == 0 ? pid : -1;
    }
    // The child's exit status, or 128 + its signal; ends it after a minute (a hang fails).
    static int Wait(pid_t pid) {
        int status = 0;
        for (int i = 0; i < 60000; ++i) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    std::string Err() {
        std::ifstream in(dir_ / "err");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool TmpEmpty() { return fs::is_empty(dir_ / "tmp"); }
    // A stand-in that reports its pid and then waits for ever.
    std::string Hanging() {
        return "echo $$ > '" + (dir_ / "tarnok.pid").string() + ".tmp'; mv '" +
               (dir_ / "tarnok.pid").string() + ".tmp' '" + (dir_ / "tarnok.pid").string() +
               "'; exec sleep 600";
    }
    std::string Song() {
        VtxFixture fixture;
        fixture.unpacked =
            RegisterData(4, [](uint32_t r, uint32_t f) { return static_cast<uint8_t>(r + f); });
        return WriteFile("song.vtx", VtxFile(fixture));
    }
};

TEST_F(VtxProgram, CtrlCEndsTheWaitForTarnokAtOnce) {
    const std::string program = Install("ovix-play", Hanging());
    const pid_t pid = Spawn(program, {"-q", "--device", "null", Song()});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Await([&] { return ReadPid(dir_ / "tarnok.pid") > 0; })) << Err();
    const pid_t tarnok = ReadPid(dir_ / "tarnok.pid");
    ASSERT_EQ(kill(pid, SIGINT), 0);
    EXPECT_EQ(Wait(pid), 130) << Err();
    // Before the ten polls had passed: they would have ended with this message.
    EXPECT_EQ(Err().find("Couldn't open the uncompressed file"), std::string::npos) << Err();
    EXPECT_TRUE(Gone(tarnok));
    EXPECT_TRUE(TmpEmpty());
}

} // namespace
