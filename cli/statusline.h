// The live status line of ovix-play on a terminal: the Now Playing text, a progress bar and
// the elapsed time, rewritten in place on standard error.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

// One status line of at most width columns: "Now Playing: TEXT [#####.....]  50%  1:23".
// A long TEXT is cut at its front ("...") so the bar and the time stay visible. percent is
// clamped to 100; seconds counts whole seconds.
std::string FormatStatusLine(const std::string& nowplaying, uint32_t percent, uint64_t seconds,
                             size_t width);

// Draws the line when enabled (a terminal, not --quiet); Clear wipes it so that another line
// (a message) can be printed. Thread-safe: messages come from the playback threads.
class StatusLine {
  public:
    explicit StatusLine(bool enabled) : enabled_(enabled) {}
    bool Enabled() const { return enabled_; }
    void Show(const std::string& nowplaying, uint32_t percent, uint64_t seconds);
    void Clear();
    // Runs print (which writes whole lines to stderr) with the status line out of the way.
    template <typename Print> void Interrupt(Print print) {
        std::lock_guard<std::mutex> hold(lock_);
        ClearLocked();
        print();
    }

  private:
    void ClearLocked();
    std::mutex lock_;
    bool enabled_;
    bool shown_ = false;
    std::string last_;
};
