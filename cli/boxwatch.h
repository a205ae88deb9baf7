// The message boxes of a run, shown on stderr and counted.
#pragma once

#include "cli/statusline.h"
#include "platform/msgbox/msgbox.h"

#include <atomic>
#include <cstdint>
#include <string>

// True for a box text after which the song still plays (tarnok could not unpack a VTX song,
// the player does it in process): shown, but not counted as a failure.
bool IsPlaybackNotice(const std::string& text);

// While it lives, every box is shown on stderr as the console presenter does (its texts
// escaped for the terminal), with the status line out of the way, and those that mean
// something could not be played are counted.
class BoxWatch {
  public:
    explicit BoxWatch(StatusLine& status);
    ~BoxWatch();
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;
    uint64_t Count() const { return count_; }
    bool NoDevice() const { return nodevice_; }

  private:
    std::atomic<uint64_t> count_{0};
    std::atomic<bool> nodevice_{false};
};
