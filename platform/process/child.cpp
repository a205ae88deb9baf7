#include "platform/process/child.h"

#include "platform/process/cancel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Closes fd, keeping errno (used on error paths).
void CloseKeepingErrno(int fd) {
    const int saved = errno;
    close(fd);
    errno = saved;
}

// In the forked child, so async-signal-safe calls only. Never returns: the program runs or
// the child ends with status 127 after writing the failing errno to report.
[[noreturn]] void RunChild(const char* path, char* const* argv, int nullfd, int report,
                           const int go[2], pid_t parent) {
    // Dies with the player: the kernel sends SIGKILL when the thread that forked this child
    // (and with it, the program) ends. posix_spawn cannot ask for this, so fork is used. The
    // getppid test closes the gap of a parent that ended before prctl took effect.
    int error = 0;
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) error = errno;
    if (error == 0 && getppid() != parent) _exit(127);
    if (error == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr); // the calling thread's mask is not the child's
        // A group of its own, so that whatever the program starts ends with it (Kill). The
        // parent makes the same call: whichever comes first, the group exists before Start
        // returns.
        setpgid(0, 0);
        if (dup2(nullfd, STDIN_FILENO) < 0 || dup2(nullfd, STDOUT_FILENO) < 0) error = errno;
    }
    if (error == 0) {
        // Descriptors that other threads opened without O_CLOEXEC are not the program's: they
        // close at the exec. An older kernel without close_range simply leaves them.
        syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
        // The program runs only once the parent has its group on record, so a signal that
        // ends the player from then on ends the program too (EndChildrenAndFoldersNow).
        close(go[1]);
        char c;
        while (read(go[0], &c, 1) < 0 && errno == EINTR) {
        }
        execve(path, argv, environ);
        error = errno;
    }
    ssize_t ignored = write(report, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

} // namespace

ChildProcess::~ChildProcess() {
    Kill();
}

int ChildProcess::Start(const std::string& program, const std::vector<std::string>& args) {
    Kill();
    status_ = -1;
    // Everything the child needs is made before the fork: it must not allocate.
    std::vector<std::string> strings;
    strings.reserve(args.size() + 1);
    strings.push_back(program);
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    const int nullfd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nullfd < 0) return errno;
    int report[2], go[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        CloseKeepingErrno(nullfd);
        return errno;
    }
    if (pipe2(go, O_CLOEXEC) != 0) {
        const int error = errno;
        close(nullfd);
        close(report[0]);
        close(report[1]);
        return error;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) RunChild(program.c_str(), argv.data(), nullfd, report[1], go, parent);
    const int forkerror = pid < 0 ? errno : 0;
    close(nullfd);
    close(report[1]);
    close(go[0]);
    if (pid < 0) {
        close(go[1]);
        close(report[0]);
        return forkerror;
    }
    pid_ = pid;
    setpgid(pid, pid); // the group exists before the program runs (the child waits for go)
    GuardChildGroup(pid);
    close(go[1]); // go: the child's read ends and the program starts
    // Opened while the child cannot have been reaped, so it names our child. Without it (an
    // old kernel) the waits look every few milliseconds instead.
    // (The system call directly: this C library's header for it lacks C linkage in C++.)
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0u)); // close-on-exec by the kernel
    // The report pipe closes at the exec (no bytes: the program runs) or carries the errno.
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        Kill(); // reaps the child that could not run the program
        return error != 0 ? error : ECHILD;
    }
    if (got != 0) {
        // A failed read leaves it unknown whether the program runs; treat it as not started.
        const int readerror = got < 0 ? errno : EIO;
        Kill();
        return readerror;
    }
    return 0;
}

bool ChildProcess::Ended() {
    if (pid_ < 0) return status_ != -1;
    if (status_ != -1) return true;
    // Looked at, not reaped (WNOWAIT): while the ended child stays unreaped its id, which is
    // also its group's, cannot be reused, so Kill can still end what it left in its group.
    siginfo_t info{};
    int got;
    do {
        got = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        // ECHILD: SIGCHLD is ignored in this program, so the kernel has reaped the child already.
        status_ = 0;
        UnguardChildGroup(pid_);
        pid_ = -1;
        ClosePidfd();
        return true;
    }
    if (info.si_pid == 0) return false;
    // The wait status waitpid would give.
    if (info.si_code == CLD_EXITED) {
        status_ = (info.si_status & 0xff) << 8;
    } else {
        status_ = (info.si_status & 0x7f) | (info.si_code == CLD_DUMPED ? 0x80 : 0);
    }
    return true;
}

ChildProcess::Wait ChildProcess::WaitUntilEnded(int ms, int cancelfd) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    // Without a pidfd the child's end is looked for this often (ms).
    constexpr int kFallbackStep = 5;
    for (;;) {
        if (Ended()) return Wait::Ended;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Wait::TimedOut;
        int step = static_cast<int>(std::min<int64_t>(left.count(), INT32_MAX));
        pollfd fds[2] = {};
        nfds_t count = 0;
        if (pidfd_ >= 0) {
            fds[count++] = {pidfd_, POLLIN, 0};
        } else {
            step = std::min(step, kFallbackStep);
        }
        const nfds_t cancelat = count;
        if (cancelfd >= 0) fds[count++] = {cancelfd, POLLIN, 0};
        const int ready = poll(fds, count, step);
        if (ready < 0 && errno != EINTR) {
            // Cannot wait on the descriptors (ENOMEM): look again after a short sleep.
            poll(nullptr, 0, kFallbackStep);
            continue;
        }
        if (ready > 0 && cancelfd >= 0 && (fds[cancelat].revents & POLLIN) != 0)
            return Wait::Cancelled;
    }
}

void ChildProcess::ClosePidfd() {
    if (pidfd_ < 0) return;
    close(pidfd_);
    pidfd_ = -1;
}

void ChildProcess::Kill() {
    if (pid_ < 0) return;
    // The unreaped pid cannot have been reused, nor the group that bears it, so the signal
    // reaches our child and whatever it started in its group (also once the child has ended).
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL); // in case the child never made its group
    UnguardChildGroup(pid_);
    const int known = status_;
    int status = 0;
    pid_t got;
    do {
        got = waitpid(pid_, &status, 0);
    } while (got < 0 && errno == EINTR);
    status_ = got == pid_ ? status : (known != -1 ? known : 0);
    pid_ = -1;
    ClosePidfd();
}
