// Bytes written onto a descriptor, in order, by a thread of its own, so that the kernel's work
// for each write() (the page cache's, a pipe's) overlaps the caller's rendering of what comes
// next. The bytes are gathered in chunks; at most kChunks of them exist at once (filling,
// queued or being written), so a slow output holds the caller back instead of growing memory.
// Without the thread (it could not be started) every full chunk is written by the caller.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class BackgroundWriter {
  public:
    // 64 KiB a write: a chunk stays in the caches between the copy in and the write out
    // (256 KiB and 512 KiB chunks cost more CPU time and gained no wall time); 512 KiB in all.
    static constexpr size_t kChunkBytes = 64u << 10;
    static constexpr size_t kChunks = 8;

    // onfail(errno) runs once, on the thread that wrote, at the first failed write.
    BackgroundWriter(int fd, std::function<void(int)> onfail);
    ~BackgroundWriter(); // writes what is left (see Drain), then joins
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // One caller thread. Takes count bytes after those before; false once a write has failed
    // (then nothing more is written).
    bool Append(const uint8_t* bytes, size_t count);
    // Writes every byte taken so far and waits for it; the errno of the first failed write, or
    // 0. The descriptor may be used again after it returns (e.g. pwrite of a header).
    int Drain();

  private:
    using Chunk = std::vector<uint8_t>;
    void Loop();
    void Hand(Chunk chunk); // a chunk ready for writing: to the thread, else written here
    bool WriteAll(const Chunk& chunk);

    int fd_;
    std::function<void(int)> onfail_;
    std::atomic<int> error_{0};
    Chunk filling_; // the caller's

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk> queued_; // in order, for the thread
    std::vector<Chunk> spare_; // written, for reuse
    size_t chunks_ = 0;        // made so far (at most kChunks)
    bool writing_ = false;     // the thread holds a chunk
    bool quit_ = false;
    std::thread thread_; // not joinable when it could not be started
};
