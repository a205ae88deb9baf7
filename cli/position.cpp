/*
 * Converts between typed times and counts of 1/50 s frames. Parsing goes through whole
 * milliseconds in integers, so no floating-point rounding enters, while a count ending in "f"
 * skips that step. The caller's frames is written only on success; formatting reverses the
 * conversion for messages.
 */
#include "cli/position.h"

#include <cstdio>

namespace {

constexpr uint64_t kMaxFrames = 24ull * 3600 * kFramesPerSecond * 1000; // bound on any value

// Digits only, at most 12 of them.
bool Digits(const std::string& text, uint64_t& value) {
    // Twelve digits keep value below 10^12, so neither this loop nor the later scaling to
    // milliseconds can overflow 64 bits.
    if (text.empty() || text.size() > 12) return false;
    value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + static_cast<uint64_t>(ch - '0');
    }
    return true;
}

// "s" or "s.fff" as milliseconds.
bool SecondsMs(const std::string& text, uint64_t& ms) {
    const size_t dot = text.find('.');
    uint64_t whole = 0, frac = 0;
    // Without a dot, substr takes the whole text. An empty part fails in Digits, so ".5" and "5."
    // are both refused.
    if (!Digits(text.substr(0, dot), whole)) return false;
    if (dot != std::string::npos) {
        const std::string f = text.substr(dot + 1);
        if (f.size() > 3 || !Digits(f, frac)) return false;
        // Pads to three decimals: "2.5" gives frac 5, then 500, so ms is 2500.
        for (size_t i = f.size(); i < 3; ++i)
            frac *= 10;
    }
    ms = whole * 1000 + frac;
    return true;
}

} // namespace

bool ParsePosition(const std::string& text, uint64_t& frames) {
    uint64_t value = 0;
    if (!text.empty() && text.back() == 'f') {
        if (!Digits(text.substr(0, text.size() - 1), value) || value > kMaxFrames) return false;
        frames = value;
        return true;
    }
    uint64_t ms = 0;
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        if (!SecondsMs(text, ms)) return false;
    } else {
        uint64_t minutes = 0, secms = 0;
        const std::string sec = text.substr(colon + 1);
        // Seconds as two digits below 60, as a clock shows them.
        if (!Digits(text.substr(0, colon), minutes) || sec.size() < 2 || sec[0] > '5' ||
            (sec.size() > 2 && sec[2] != '.') || !SecondsMs(sec, secms))
            return false;
        // Checked before multiplying, so minutes * 60000 stays in range.
        if (minutes > kMaxFrames) return false;
        ms = minutes * 60000 + secms;
    }
    if (ms / 20 > kMaxFrames) return false;
    // Multiplying first keeps the precision: "1:02.5" is 62500 ms, frame 3125.
    frames = ms * kFramesPerSecond / 1000;
    return true;
}

std::string FormatPosition(uint64_t frames) {
    // Exact, as a frame is 20 ms: 3125 gives "1:02.500".
    const uint64_t ms = frames * 1000 / kFramesPerSecond;
    char text[48];
    std::snprintf(text, sizeof text, "%llu:%02llu.%03llu",
                  static_cast<unsigned long long>(ms / 60000),
                  static_cast<unsigned long long>(ms / 1000 % 60),
                  static_cast<unsigned long long>(ms % 1000));
    return text;
}
