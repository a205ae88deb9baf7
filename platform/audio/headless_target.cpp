#include "platform/audio/headless_target.h"

#include <system_error>

HeadlessWaveTarget::HeadlessWaveTarget(Handlers handlers) : handlers_(std::move(handlers)) {
    try {
        thread_ = std::thread([this] { Loop(); });
        started_ = true;
    } catch (const std::system_error&) {
        // No loop: Started() tells the caller; the messages posted meanwhile are dropped.
    }
}

HeadlessWaveTarget::~HeadlessWaveTarget() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void HeadlessWaveTarget::PostWaveDone(WaveHeader* header) {
    if (!started_) return; // no loop to handle it, and WaitIdle must not wait for it
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(header);
    }
    wake_.notify_all();
}

void HeadlessWaveTarget::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

uint64_t HeadlessWaveTarget::Handled() const {
    std::lock_guard lock(mutex_);
    return handled_;
}

uint64_t HeadlessWaveTarget::Ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

void HeadlessWaveTarget::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        if (queue_.empty()) break; // quit with nothing left to handle
        WaveHeader* header = queue_.front();
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        // One message at a time, outside the lock: the step may wait for the renderer.
        int32_t result = 0;
        if (!IsLateWaveDone(header)) {
            if (handlers_.apply) handlers_.apply();
            result = handlers_.bufferdone ? handlers_.bufferdone() : 0;
        }
        if (result != 0 && handlers_.ended) handlers_.ended();
        lock.lock();
        busy_ = false;
        ++handled_;
        if (result != 0) ++ended_;
        if (queue_.empty()) idle_.notify_all();
    }
    busy_ = false;
    idle_.notify_all();
}
