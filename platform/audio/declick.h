// What keeps a sound card from clicking: a short raised-cosine fade in where a song's sound
// begins and out where it ends, and the volume word's changes glided over a few milliseconds
// instead of stepped. Applied as the device plays, so rendered (and captured) data never change.
#pragma once

#include "platform/audio/wave_device.h"

#include <cstdint>
#include <vector>

inline constexpr uint32_t kDeclickMs = 5; // each fade, and a glide over the whole volume range

// The gain (Q15) of a fade's frame: k from 0 (nearly 0) to n - 1 (nearly 1), a raised cosine
// strictly between 0 and 1: (1 - cos(pi (k + 1) / (n + 1))) / 2.
int32_t FadeGain(uint32_t k, uint32_t n);
// Frames of one fade at rate.
uint32_t FadeFrames(uint32_t rate);

// A fade out from one sample frame to 0 (FadeFrames frames): what a card is given when its
// sound is cut (a stop), instead of a jump from wherever the sound was.
std::vector<uint8_t> FadeOutFrom(const WaveFormat& format, const uint8_t* frame);

class Declicker {
  public:
    explicit Declicker(const WaveFormat& format);

    // Copies frames whole sample frames from src to dst with the volume word applied (as
    // ApplyVolume, which it equals once the volume has settled and no fade runs) and the
    // fades. endframes: frames from the first of these to the song's end (the last frame of
    // the device's last buffer), or kNoEnd.
    void Process(uint32_t volume, const uint8_t* src, uint8_t* dst, uint32_t frames,
                 uint64_t endframes);
    // After a reset: the next sound fades in again.
    void Rearm() { armed_ = true; }

    static constexpr uint64_t kNoEnd = UINT64_MAX;

  private:
    const WaveFormat format_;
    std::vector<int32_t> fade_; // Q15 gains of the fade in: fade_[k] for its k-th frame
    int32_t glide_;             // volume units per frame
    bool armed_ = true;         // no sound yet: the fade in starts at the first nonzero frame
    uint32_t faded_ = 0;        // frames of the fade in done
    bool settled_ = false;      // current_ holds a volume already
    int32_t current_[2] = {0xFFFF, 0xFFFF};
};
