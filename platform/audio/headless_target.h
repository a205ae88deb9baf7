// A WaveTarget for programs and tests without a window: a message loop on its own thread that
// handles each "buffer done" message as the dialog does: apply the live settings, run the
// buffer-done step, report the end of a song's output.
#pragma once

#include "platform/audio/wave_device.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class HeadlessWaveTarget final : public WaveTarget {
  public:
    struct Handlers {
        // Before each step: e.g. set channelmask, speedfactor, the volume word. May be empty.
        std::function<void()> apply;
        // The buffer-done step (the engine's BufferDone); required.
        std::function<int32_t()> bufferdone;
        // Called (on the loop thread) each time bufferdone returns nonzero. May be empty.
        std::function<void()> ended;
    };

    // Starts the loop thread; see Started.
    explicit HeadlessWaveTarget(Handlers handlers);
    ~HeadlessWaveTarget() override; // handles what is queued, then joins

    // false when the loop thread could not be started (e.g. under a limit on address space):
    // no message is then handled, and the caller reports "couldn't start the thread".
    bool Started() const { return started_; }
    HeadlessWaveTarget(const HeadlessWaveTarget&) = delete;
    HeadlessWaveTarget& operator=(const HeadlessWaveTarget&) = delete;

    void PostWaveDone(WaveHeader* header) override;

    // Blocks until every message posted so far has been handled (for tests).
    void WaitIdle();
    // Messages handled so far, and how many of them ended a song's output.
    uint64_t Handled() const;
    uint64_t Ended() const;

  private:
    void Loop();

    Handlers handlers_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<WaveHeader*> queue_;
    bool busy_ = false;
    bool quit_ = false;
    uint64_t handled_ = 0;
    uint64_t ended_ = 0;
    bool started_ = false; // set once, in the constructor
    std::thread thread_;
};
