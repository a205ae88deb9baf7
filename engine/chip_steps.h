// The chip's stepping rules, one copy for the chip renderer (engine/chip_render.cpp) and the
// stems' one-pass renderer (engine/stems.cpp): counters passing their periods, the noise
// register's shifts, the mix levels of a channel mask and the sample at which an event falls
// due. Playback thread only.
#pragma once

#include "engine/chip.h"
#include "engine/session.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace chipsteps {

// How many periods a counter has passed, taking them off: `while (c > p) c -= p` in one step.
// A counter that ran on for minutes while its period was unset would otherwise cost millions of
// rounds when a short period arrives. p is never 0 here.
inline uint32_t PassPeriods(uint32_t& counter, uint32_t period) {
    if (counter <= period) return 0;
    counter -= period;
    if (counter <= period) return 1;
    const uint32_t more = (counter - 1) / period;
    counter -= more * period;
    return more + 1;
}

// The mixing level each channel adds to the left and the right word, for each of its 16 fixed
// volumes (0..15) and 32 envelope levels (16..47), under one channel mask. Built again only
// when the mask, the output layout or the level tables change.
struct MixTable {
    uint16_t left[3][48];
    uint16_t right[3][48];
    uint32_t mask = 0xFFFFFFFF;
    uint32_t generation = 0;
    bool stereo = false;
};

// The table of mask and layout in m, built again only when they or the level tables changed.
inline const MixTable& FillMixTable(MixTable& m, uint32_t mask, bool stereo) {
    if (m.mask == mask && m.stereo == stereo && m.generation == volumegeneration) return m;
    m.mask = mask;
    m.stereo = stereo;
    m.generation = volumegeneration;
    for (int ch = 0; ch < 3; ++ch) {
        const bool onleft = (mask & ChannelLeftBit(ch)) != 0;
        const bool onright = (mask & ChannelRightBit(ch)) != 0;
        for (int k = 0; k < 48; ++k) {
            const uint32_t level = k < 16 ? volumetable[k] : envvolumetable[k - 16];
            uint32_t l = 0, r = 0;
            if (!stereo) {
                if (onleft || onright) l = level;
            } else if (onleft && onright) { // centre: 67 % on each side
                l = r = 67 * level / 100;
            } else if (onleft) {
                l = level;
            } else if (onright) {
                r = level;
            }
            m.left[ch][k] = static_cast<uint16_t>(l);
            m.right[ch][k] = static_cast<uint16_t>(r);
        }
    }
    return m;
}

// The first chip sample before which an event stamped `stamp` is applied, n if none of the
// frame's n samples: the first j whose stamp is above it (kFrameTicks past the table's end).
inline size_t DueSample(uint32_t stamp, size_t n) {
    const size_t stamped = std::min<size_t>(n, samplestampcount);
    const uint32_t* begin = samplestamps;
    const uint32_t* end = begin + stamped;
    const size_t j = static_cast<size_t>(std::upper_bound(begin, end, stamp) - begin);
    if (j < stamped) return j;
    return stamp < kFrameTicks ? stamped : n;
}

// DueSample for the events of one frame in queue order, from an even guess and never before the
// sample the last one was due at: a step or two per event instead of a binary search.
// For a stamp below the last one it gives that event's sample, not its own earlier one; no
// event is applied before the one ahead of it, so both are applied at the same sample.
struct DueCursor {
    size_t n;
    size_t from = 0; // the first sample whose stamp is above every stamp looked up so far
    size_t operator()(uint32_t stamp) {
        const size_t stamped = std::min<size_t>(n, samplestampcount);
        // The stamps are close to evenly spaced: start at the even guess, a step or two off.
        const size_t guess = static_cast<size_t>(uint64_t{stamp} * n / kFrameTicks);
        size_t j = std::max(from, std::min(stamped, guess));
        while (j > from && samplestamps[j - 1] > stamp)
            --j;
        while (j < stamped && samplestamps[j] <= stamp)
            ++j;
        from = j;
        if (from < stamped) return from;
        return stamp < kFrameTicks ? stamped : n;
    }
};

// The noise register after 16 shifts, as two look-ups: the shift is linear over the bits, so
// the 16-shift image of s is the image of its low 9 bits XOR that of its high 8.
struct NoiseJumpTable {
    uint32_t low[512];
    uint32_t high[256];
};

constexpr uint32_t Shift(uint32_t s, int times) {
    for (int k = 0; k < times; ++k)
        s = (s >> 1) | ((((s >> 16) ^ (s >> 2)) & 1u) << 16); // as ShiftNoise
    return s;
}

constexpr NoiseJumpTable BuildNoiseJump() {
    NoiseJumpTable t{};
    for (uint32_t v = 0; v < 512; ++v)
        t.low[v] = Shift(v, 16);
    for (uint32_t v = 0; v < 256; ++v)
        t.high[v] = Shift(v << 9, 16);
    return t;
}

inline constexpr NoiseJumpTable kNoiseJump = BuildNoiseJump();

inline uint32_t ShiftMany(uint32_t s, uint64_t n) {
    for (; n >= 16; n -= 16)
        s = kNoiseJump.low[s & 0x1FF] ^ kNoiseJump.high[(s >> 9) & 0xFF];
    return Shift(s, static_cast<int>(n));
}

// One generator's counter, period and increment; left: samples until it next passes its
// period (kNever: not within the run, or not followed sample by sample).
inline constexpr uint32_t kNever = 0xFFFFFFFF;
struct Counter {
    uint32_t c, p, d, left;
    bool heard; // its passes change the output: followed sample by sample
};

// Samples until c + k d passes p, for c <= p.
inline uint32_t SamplesToPass(const Counter& g) {
    if (g.d == 0 || g.p == kPeriodUnset) return kNever;
    // Short periods (the noise's, mostly) pass every sample or two: no division for them.
    uint32_t room = g.p - g.c;
    if (room < g.d) return 1;
    room -= g.d;
    if (room < g.d) return 2;
    room -= g.d;
    if (room < g.d) return 3;
    return room / g.d + 3;
}

// n samples of a generator that is not heard, at once: where n single steps leave the counter
// and how many periods they pass. The counter is at most its period (or the period is unset
// and the counter wraps), so no single step wraps: the sum is exact in 64 bits.
inline uint64_t SkipSamples(Counter& g, uint64_t n) {
    const uint64_t total = g.c + n * g.d;
    if (g.p == kPeriodUnset || total <= g.p) {
        g.c = static_cast<uint32_t>(total); // wraps as the 32-bit counter does
        return 0;
    }
    const uint64_t passes = (total - 1) / g.p; // the residue after the last pass is in (0, p]
    g.c = static_cast<uint32_t>(total - passes * g.p);
    return passes;
}

} // namespace chipsteps
