#include "platform/process/cancel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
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
