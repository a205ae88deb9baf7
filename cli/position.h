// Positions and durations of ovix-play's --start, --length, --end and --fade, in frames of
// 1/50 s: what the engine renders one at a time.
#pragma once

#include <cstdint>
#include <string>

inline constexpr uint32_t kFramesPerSecond = 50;

// The longest --fade (frames): its frames are held back in memory until the song ends, a few
// tens of MB at most at 96 kHz.
inline constexpr uint64_t kMaxFadeFrames = 60 * kFramesPerSecond;

// "m:ss", "m:ss.fff", plain seconds "s" or "s.fff" (up to three decimals), or a frame count
// "750f". A time becomes the frame it falls in (rounded down: 0.03 s is frame 1). false for
// anything else, or past a day-long bound that keeps the sums in range.
bool ParsePosition(const std::string& text, uint64_t& frames);

// frames as "m:ss.fff" (minutes not bounded), for messages.
std::string FormatPosition(uint64_t frames);
