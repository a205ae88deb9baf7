// The per-sample chip: events at their stamps, counters, envelope, noise, tones and the mixer,
// into session.chipbuffer. Integers only; nothing is allocated.
#include "engine/chip.h"

#include "engine/session.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

namespace {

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

inline void StepEnvelope(AyChip& c) {
    const uint32_t steps = PassPeriods(c.envcounter, c.envperiod);
    if (steps != 0) {
        uint32_t index = c.envindex + steps;
        // Steps 16..47 repeat: 48 goes on at 16 (on a Ym chip 32..95, 96 at 32).
        if (index >= c.envsteps)
            index = c.envloopstep + (index - c.envloopstep) % (c.envsteps - c.envloopstep);
        c.envindex = index;
    }
    c.envlevel = c.envtable[c.envshape * c.envsteps + c.envindex];
}

inline void StepNoise(AyChip& c) {
    for (uint32_t n = PassPeriods(c.noisecounter, c.noiseperiod); n != 0; --n)
        c.noisebit = ShiftNoise() & 1u;
}

inline void StepTone(AyTone& t) {
    if (t.toneperiod == 0) { // period 0: the square wave freezes at its level
        t.tonecounter = 0;
        return;
    }
    t.toneout ^= PassPeriods(t.tonecounter, t.toneperiod) & 1u;
}

// The level channel t adds at this sample, 0 when the mixer keeps it silent.
inline uint32_t ChannelLevel(const AyTone& t, uint32_t noisebit, uint32_t envlevel) {
    const bool pass =
        (t.tonedisable != 0 || t.toneout != 0) && (t.noisedisable != 0 || noisebit != 0);
    if (!pass) return 0;
    return t.envmode != 0 ? envvolumetable[envlevel] : volumetable[t.volume];
}

template <bool Stereo> void RenderChip() {
    constexpr size_t kWords = Stereo ? 2 : 1;
    std::vector<uint16_t>& out = session.chipbuffer;
    std::fill(out.begin(), out.end(), uint16_t{0});

    size_t chipsamples = session.SBSamples > 0 ? static_cast<size_t>(session.SBSamples) : 0;
    chipsamples *= std::max<uint32_t>(session.SBOversample.load(), 1);
    chipsamples = std::min(chipsamples, out.size() / kWords); // never past the buffer

    const uint32_t count = std::min(eventqueue.count, kMaxEvents);
    uint32_t i = 0; // runs on through the frame: queue order is application order
    AyChip& c = aychip;
    for (size_t j = 0; j < chipsamples; ++j) {
        const uint32_t due = j < samplestampcount ? samplestamps[j] : kFrameTicks;
        while (i < count && eventqueue.stamps[i] < due) {
            WriteChipRegister(eventqueue.registers[i], eventqueue.values[i]);
            ++i;
        }

        c.envcounter += c.envinc;
        c.noisecounter += c.noiseinc;
        for (AyTone& t : c.tone)
            t.tonecounter += c.toneinc;

        StepEnvelope(c);
        StepNoise(c);
        for (AyTone& t : c.tone)
            StepTone(t);

        // Read at every sample: the user-interface thread may change it while a song plays.
        const uint32_t mask = session.channelmask.load(std::memory_order_relaxed);
        uint32_t left = 0, right = 0;
        for (int ch = 0; ch < 3; ++ch) {
            const uint32_t level = ChannelLevel(c.tone[ch], c.noisebit, c.envlevel);
            const bool onleft = (mask & ChannelLeftBit(ch)) != 0;
            const bool onright = (mask & ChannelRightBit(ch)) != 0;
            if constexpr (Stereo) {
                if (onleft && onright) { // centre: 67 % on each side
                    const uint32_t half = 67 * level / 100;
                    left += half;
                    right += half;
                } else if (onleft) {
                    left += level;
                } else if (onright) {
                    right += level;
                }
            } else if (onleft || onright) {
                left += level;
            }
        }
        // At most 3 x 16383 = 49149: always fits a word.
        out[j * kWords] = static_cast<uint16_t>(left);
        if constexpr (Stereo) out[j * kWords + 1] = static_cast<uint16_t>(right);
    }
}

} // namespace

void RenderChipStereo() {
    RenderChip<true>();
}

void RenderChipMono() {
    RenderChip<false>();
}
