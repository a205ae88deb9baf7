// Checks of what a sound card is given around a song's start and end: a fade from or to 0 over
// a few milliseconds, the data exact outside it. Samples are signed 16-bit little-endian.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

inline int32_t Sample16(const std::vector<uint8_t>& bytes, size_t index) {
    return static_cast<int16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8);
}

// played[at + k] is data[k] faded in over the first `frames` frames (fadein) or out over the
// last ones (fadeout), samples of `channels` channels; count samples compared, the rest exact.
// A fade starts (ends) near 0, never overshoots, and its gain only grows (falls).
inline void ExpectFaded(const std::vector<uint8_t>& played, size_t at,
                        const std::vector<uint8_t>& data, size_t count, uint32_t channels,
                        size_t frames, bool fadein, bool fadeout) {
    const size_t samples = data.size() / 2;
    ASSERT_LE(count, samples);
    ASSERT_LE(2 * (at + count), played.size());
    double lastin = 0, lastout = 2;
    for (size_t i = 0; i < count; ++i) {
        const size_t frame = i / channels;
        const size_t fromend = samples / channels - frame; // 1 for the last frame
        const int32_t in = Sample16(data, i), out = Sample16(played, at + i);
        const bool ramping = (fadein && frame < frames) || (fadeout && fromend <= frames);
        if (!ramping) {
            ASSERT_EQ(out, in) << "sample " << i;
            continue;
        }
        ASSERT_LE(std::abs(out), std::abs(in)) << "sample " << i;
        if (in != 0) {
            ASSERT_TRUE(out == 0 || (out < 0) == (in < 0)) << "sample " << i;
        }
        if (std::abs(in) < 1000) continue; // too small to read a gain from
        const double gain = static_cast<double>(out) / in;
        if ((fadein && frame == 0) || (fadeout && fromend == 1)) {
            EXPECT_LT(gain, 0.01) << "sample " << i; // from or to 0: no step
        }
        if (fadein && frame < frames) {
            EXPECT_GE(gain, lastin - 0.002) << "sample " << i;
            lastin = gain;
        } else {
            EXPECT_LE(gain, lastout + 0.002) << "sample " << i;
            lastout = gain;
        }
    }
}
