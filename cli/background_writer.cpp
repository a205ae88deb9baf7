#include "cli/background_writer.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

BackgroundWriter::BackgroundWriter(int fd, std::function<void(int)> onfail)
    : fd_(fd), onfail_(std::move(onfail)) {
    try {
        thread_ = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
        // No thread (a limit on threads or address space): the caller writes.
    }
}

BackgroundWriter::~BackgroundWriter() {
    (void)Drain();
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool BackgroundWriter::WriteAll(const Chunk& chunk) {
    const uint8_t* at = chunk.data();
    size_t left = chunk.size();
    while (left > 0 && error_.load() == 0) {
        const ssize_t n = write(fd_, at, left);
        if (n < 0 && errno == EINTR) continue; // a signal the run handles: go on
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            error_ = err;
            if (onfail_) onfail_(err);
            return false;
        }
        at += n;
        left -= static_cast<size_t>(n);
    }
    return error_.load() == 0;
}

void BackgroundWriter::Loop() {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        changed_.wait(hold, [this] { return quit_ || !queued_.empty(); });
        if (queued_.empty()) return; // quit, with nothing left
        Chunk chunk = std::move(queued_.front());
        queued_.pop_front();
        writing_ = true;
        hold.unlock();
        (void)WriteAll(chunk); // after a failure it writes nothing: the rest is dropped
        chunk.clear();
        hold.lock();
        writing_ = false;
        spare_.push_back(std::move(chunk));
        changed_.notify_all();
    }
}

void BackgroundWriter::Hand(Chunk chunk) {
    if (!thread_.joinable()) {
        (void)WriteAll(chunk);
        chunk.clear();
        filling_ = std::move(chunk); // its storage is reused at once
        return;
    }
    std::unique_lock<std::mutex> hold(mutex_);
    queued_.push_back(std::move(chunk));
    changed_.notify_all();
}

bool BackgroundWriter::Append(const uint8_t* bytes, size_t count) {
    while (count > 0) {
        if (error_.load() != 0) return false;
        if (filling_.capacity() < kChunkBytes) { // none held: handed on, or the first
            // A chunk to fill: a spare one, a new one while fewer than kChunks exist, else
            // the first that the thread has written.
            std::unique_lock<std::mutex> hold(mutex_);
            changed_.wait(hold, [this] { return !spare_.empty() || chunks_ < kChunks; });
            if (!spare_.empty()) {
                filling_ = std::move(spare_.back());
                spare_.pop_back();
            } else {
                ++chunks_;
                hold.unlock();
                filling_.reserve(kChunkBytes);
            }
        }
        const size_t room = kChunkBytes - filling_.size();
        const size_t take = count < room ? count : room;
        filling_.insert(filling_.end(), bytes, bytes + take);
        bytes += take;
        count -= take;
        if (filling_.size() == kChunkBytes) Hand(std::move(filling_));
    }
    return error_.load() == 0;
}

int BackgroundWriter::Drain() {
    if (!filling_.empty()) Hand(std::move(filling_));
    if (thread_.joinable()) {
        std::unique_lock<std::mutex> hold(mutex_);
        changed_.wait(hold, [this] { return queued_.empty() && !writing_; });
    }
    return error_.load();
}
