// A wake-up that one thread blocks on and any thread, or a signal handler, sets: an eventfd,
// because its write() is async-signal-safe where a condition variable or std::atomic::notify
// is not. The main thread of a run waits on it with poll(), together with the stop signal's.
#pragma once

#include <chrono>
#include <initializer_list>

class Wakeup {
  public:
    Wakeup();  // Valid() is false when no descriptor was left for it
    ~Wakeup(); // closes the descriptor
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    bool Valid() const { return fd_ >= 0; }
    int Fd() const { return fd_; } // readable while set; -1 when not Valid
    // Sets it; async-signal-safe (errno is kept). Nothing when not Valid.
    void Set() const;
    // Clears it (from the waiting thread).
    void Clear() const;

  private:
    int fd_;
};

// Blocks until one of fds (-1 entries are skipped) is readable, a signal interrupts the wait,
// or timeout passes (a negative timeout: no bound). Clears nothing.
void WaitReadable(std::initializer_list<int> fds, std::chrono::milliseconds timeout);
