#include "cli/wakeup.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

Wakeup::Wakeup() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Wakeup::~Wakeup() {
    if (fd_ >= 0) close(fd_);
}

void Wakeup::Set() const {
    if (fd_ < 0) return;
    const int saved = errno;
    const uint64_t one = 1;
    // Can only fail with EAGAIN, when the counter is full: it is set already.
    (void)!write(fd_, &one, sizeof one);
    errno = saved;
}

void Wakeup::Clear() const {
    if (fd_ < 0) return;
    uint64_t count = 0;
    (void)!read(fd_, &count, sizeof count); // EAGAIN when it was not set
}

void WaitReadable(std::initializer_list<int> fds, std::chrono::milliseconds timeout) {
    pollfd set[4] = {};
    nfds_t n = 0;
    for (int fd : fds)
        if (fd >= 0 && n < 4) set[n++] = pollfd{fd, POLLIN, 0};
    const auto count = timeout.count();
    const int ms = count < 0 ? -1 : count > INT_MAX ? INT_MAX : static_cast<int>(count);
    if (poll(set, n, ms) >= 0 || errno == EINTR) return; // the caller looks again
    // poll itself failed (no memory for its table): a short sleep, so the caller's loop
    // degrades to polling instead of spinning.
    const timespec pause{0, 50'000'000};
    nanosleep(&pause, nullptr);
}
