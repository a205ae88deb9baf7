#include "platform/process/cancel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<int> cancelled{0};
// Made on the first wait, not in the signal handler; a handler that finds none has nothing to
// wake, since a wait made after the flag was set sees the flag itself.
std::atomic<int> cancelfd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

} // namespace

void CancelChildWaits() {
    const int saved = errno; // a handler must leave errno as it found it
    cancelled.store(1);
    EndChildrenAndFoldersNow();
    const int fd = cancelfd.load();
    if (fd >= 0) {
        const uint64_t one = 1;
        ssize_t ignored = write(fd, &one, sizeof one); // full only after 2^64 - 2 writes
        (void)ignored;
    }
    errno = saved;
}

bool ChildWaitsCancelled() {
    return cancelled.load() != 0;
}

int CancelFd() {
    int fd = cancelfd.load();
    if (fd >= 0) return fd;
    const int fresh = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fresh < 0) return -1;
    if (!cancelfd.compare_exchange_strong(fd, fresh)) {
        close(fresh); // another thread made one first
        return fd;
    }
    // A latch set before the descriptor existed has written nothing to it.
    if (cancelled.load() != 0) CancelChildWaits();
    return fresh;
}

bool SleepUnlessCancelled(int ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    const int fd = CancelFd();
    for (;;) {
        if (ChildWaitsCancelled()) return true;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        // Without the descriptor, the latch is looked at every 5 ms.
        const int step = static_cast<int>(std::min<int64_t>(left.count(), fd >= 0 ? INT32_MAX : 5));
        pollfd pfd{fd, POLLIN, 0};
        if (fd >= 0) {
            poll(&pfd, 1, step);
        } else {
            poll(nullptr, 0, step);
        }
    }
}

void ResetChildWaitCancel() {
    cancelled.store(0);
    const int fd = cancelfd.load();
    uint64_t count = 0;
    if (fd >= 0) {
        ssize_t ignored = read(fd, &count, sizeof count); // empties the eventfd's counter
        (void)ignored;
    }
}

namespace {

constexpr int kPlaces = 8; // a program here runs one exchange at a time

std::atomic<pid_t> groups[kPlaces];
static_assert(std::atomic<pid_t>::is_always_lock_free, "used from a signal handler");

// A folder path published for a signal handler: written while state is 1, read while it is 2;
// the generation tells a handler that the place was reused while it copied the path.
struct FolderPlace {
    std::atomic<int> state{0}; // 0 free, 1 being written, 2 ready
    std::atomic<unsigned> generation{0};
    char path[PATH_MAX] = {};
};
FolderPlace folders[kPlaces];

struct LinuxDirent64 {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

// Removes everything in the open folder fd (closed here), then nothing else; system calls
// only, so a signal handler may run it. Rereads from the start until a pass finds nothing to
// remove, as removing entries while listing them may skip some.
void EmptyFolderNow(int fd, int depth) {
    alignas(8) char buffer[2048];
    for (int pass = 0; pass < 64; ++pass) {
        bool removedany = false;
        lseek(fd, 0, SEEK_SET);
        for (;;) {
            const long got = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (got <= 0) break;
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
                at += entry->reclen;
                const char* name = entry->name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                if (unlinkat(fd, name, 0) == 0) {
                    removedany = true;
                    continue;
                }
                if ((errno != EISDIR && errno != EPERM) || depth >= 8) continue;
                const int child = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child < 0) continue;
                EmptyFolderNow(child, depth + 1);
                if (unlinkat(fd, name, AT_REMOVEDIR) == 0) removedany = true;
            }
        }
        if (!removedany) break;
    }
    close(fd);
}

extern "C" void EndAndResignal(int sig) {
    CancelChildWaits();
    // SA_RESETHAND has put the default action back; the signal stays blocked until this
    // handler returns, and then ends the program as it would have.
    raise(sig);
}

} // namespace

void EndChildrenAndFoldersNow() {
    const int saved = errno;
    for (std::atomic<pid_t>& group : groups) {
        const pid_t g = group.load();
        if (g > 0) kill(-g, SIGKILL);
    }
    for (FolderPlace& place : folders) {
        const unsigned generation = place.generation.load();
        if (place.state.load() != 2) continue;
        char path[PATH_MAX];
        std::memcpy(path, place.path, sizeof path);
        path[sizeof path - 1] = 0;
        if (place.state.load() != 2 || place.generation.load() != generation) continue;
        const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) EmptyFolderNow(fd, 0);
        rmdir(path);
    }
    errno = saved;
}

void EndChildrenAndFoldersOnFatalSignals() {
    static std::atomic<bool> done{false};
    if (done.exchange(true)) return;
    for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
            (old.sa_flags & SA_SIGINFO) != 0)
            continue;
        struct sigaction sa {};
        sa.sa_handler = EndAndResignal;
        sa.sa_flags = SA_RESETHAND;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

void GuardChildGroup(pid_t group) {
    for (std::atomic<pid_t>& place : groups) {
        pid_t free = 0;
        if (place.compare_exchange_strong(free, group)) return;
    }
}

void UnguardChildGroup(pid_t group) {
    for (std::atomic<pid_t>& place : groups) {
        pid_t mine = group;
        place.compare_exchange_strong(mine, 0);
    }
}

int GuardFolder(const char* path) {
    const size_t length = std::strlen(path);
    if (length >= PATH_MAX) return -1;
    for (int i = 0; i < kPlaces; ++i) {
        int free = 0;
        if (!folders[i].state.compare_exchange_strong(free, 1)) continue;
        folders[i].generation.fetch_add(1);
        std::memcpy(folders[i].path, path, length + 1);
        folders[i].state.store(2);
        return i;
    }
    return -1;
}

void UnguardFolder(int place) {
    if (place >= 0 && place < kPlaces) folders[place].state.store(0);
}
