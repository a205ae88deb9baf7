/*
 * Raised-cosine fades and volume glides over interleaved PCM, computed on signed samples with Q15
 * gains. The Declicker constructor tabulates one fade; Process walks that table forwards where
 * sound begins and backwards as the end nears, while each channel's volume moves stepwise to its
 * target. FadeOutFrom works without a Declicker, building a separate decaying buffer from one held
 * frame. Fade and volume progress carry over between Process calls, so pieces must be passed in
 * playing order.
 */
#include "platform/audio/declick.h"

#include "platform/audio/device_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

int32_t Sample(const WaveFormat& f, const uint8_t* p) {
    if (f.wBitsPerSample == 16) return static_cast<int16_t>(p[0] | p[1] << 8);
    return p[0] - 128; // 8-bit PCM is unsigned around 128
}

void Store(const WaveFormat& f, int32_t s, uint8_t* p) {
    if (f.wBitsPerSample == 16) {
        p[0] = static_cast<uint8_t>(s & 0xFF);
        p[1] = static_cast<uint8_t>((s >> 8) & 0xFF);
    } else {
        p[0] = static_cast<uint8_t>(s + 128);
    }
}

} // namespace

// With n = 3 the gains are 4799, 16384 and 27969: k + 1 over n + 1 leaves out both end points.
int32_t FadeGain(uint32_t k, uint32_t n) {
    const double x = std::numbers::pi * (k + 1) / static_cast<double>(n + 1);
    return static_cast<int32_t>(std::lround(32768.0 * (1.0 - std::cos(x)) / 2.0));
}

uint32_t FadeFrames(uint32_t rate) {
    return std::max<uint32_t>(1, rate * kDeclickMs / 1000);
}

std::vector<uint8_t> FadeOutFrom(const WaveFormat& f, const uint8_t* frame) {
    const uint32_t n = FadeFrames(f.nSamplesPerSec), bytes = f.wBitsPerSample / 8;
    std::vector<uint8_t> out(static_cast<size_t>(n) * f.nBlockAlign);
    for (uint32_t i = 0; i < n; ++i) {
        // Runs the fade-in curve backwards, so the held frame starts near full level and the last
        // one gets FadeGain(0, n).
        const int32_t gain = FadeGain(n - 1 - i, n); // n - i frames left
        for (uint32_t c = 0; c < f.nChannels; ++c)
            Store(f, Sample(f, frame + c * bytes) * gain / 32768,
                  out.data() + static_cast<size_t>(i) * f.nBlockAlign + c * bytes);
    }
    return out;
}

Declicker::Declicker(const WaveFormat& format) : format_(format) {
    const uint32_t n = FadeFrames(format.nSamplesPerSec);
    fade_.resize(n);
    for (uint32_t k = 0; k < n; ++k)
        fade_[k] = FadeGain(k, n);
    // Rounded up so that a full-range change ends within n frames: at 44100 Hz n is 220 and the
    // step 298, where 297 would fall short.
    glide_ = static_cast<int32_t>((0xFFFF + n - 1) / n);
}

void Declicker::Process(uint32_t volume, const uint8_t* src, uint8_t* dst, uint32_t frames,
                        uint64_t endframes) {
    const uint32_t channels = format_.nChannels;
    const uint32_t bytes = format_.wBitsPerSample / 8;
    const int32_t target[2] = {
        static_cast<int32_t>(volume & 0xFFFF),
        static_cast<int32_t>(channels == 2 ? volume >> 16 : volume & 0xFFFF)};
    if (!settled_) { // the volume a device starts with is not a change
        current_[0] = target[0], current_[1] = target[1];
        settled_ = true;
    }
    const uint32_t n = static_cast<uint32_t>(fade_.size());
    // Settled, no fade due in these frames: the volume alone (the common case, played as is).
    if (!armed_ && faded_ >= n && current_[0] == target[0] && current_[1] == target[1] &&
        (endframes == kNoEnd || endframes > uint64_t{frames} + n)) {
        const size_t count = static_cast<size_t>(frames) * format_.nBlockAlign;
        if (target[0] == 0xFFFF && target[1] == 0xFFFF)
            std::memcpy(dst, src, count);
        else
            ApplyVolume(format_, volume, src, dst, count);
        return;
    }
    for (uint32_t i = 0; i < frames; ++i, src += channels * bytes, dst += channels * bytes) {
        // Leading silence does not use up the fade: the first frame with a nonzero sample in
        // either channel gets fade_[0] at once.
        if (armed_) {
            bool sound = false;
            for (uint32_t c = 0; c < channels; ++c)
                sound = sound || Sample(format_, src + c * bytes) != 0;
            if (sound) armed_ = false, faded_ = 0;
        }
        int32_t gain = 32768; // Q15
        if (!armed_ && faded_ < n) gain = fade_[faded_++];
        // The last frame takes fade_[0]. In a sound shorter than two fades both gains apply,
        // multiplied. Testing endframes > i first keeps the unsigned subtraction from wrapping.
        if (endframes != kNoEnd && endframes > i &&
            endframes - i <= n) // r frames left, 1 for the last one
            gain = gain * fade_[endframes - i - 1] >> 15;
        for (uint32_t c = 0; c < channels; ++c) {
            int32_t& v = current_[c];
            v = v < target[c] ? std::min(target[c], v + glide_) : std::max(target[c], v - glide_);
            int32_t s = Sample(format_, src + c * bytes);
            // 0xFFFF stands for unchanged, yet multiplying by it would turn 1000 into 999.
            if (v != 0xFFFF) s = s * v / 65536;
            if (gain != 32768) s = s * gain / 32768;
            Store(format_, s, dst + c * bytes);
        }
    }
}
