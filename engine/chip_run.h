// The chip's run loop over a frame, for any sink of its words: events applied at their
// samples, and between two of them the chip from locals (see engine/chip_render.cpp). A sink
// has Put(k, left, right), the words of sample k, and Hold(from, to, left, right), the same
// words for samples from..to - 1; every sample reaches it once, in order. A sink that keeps
// the channels apart (the stems) also has Channels(left, right), each channel's three words,
// called whenever they change. Playback thread only.
#pragma once

#include "engine/chip.h"
#include "engine/chip_steps.h"
#include "engine/session.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace chiprun {

using namespace chipsteps;

// The chip from samples j to end - 1, no register written in between: sample j as the rules
// read (a counter may stand above a period just written), then, from locals, only the
// generators whose passes are heard sample by sample, a constant output in between, and the
// others skipped at once at the end. Writes aychip back.
template <typename Sink>
inline constexpr bool kKeepsChannels = requires(Sink& s, const uint32_t* w) {
    s.Channels(w, w);
};

template <bool Stereo, typename Sink>
void RunSamples(Sink& sink, size_t j, size_t end, const MixTable& mix) {
    constexpr bool kApart = kKeepsChannels<Sink>;
    AyChip& c = aychip;
    // 0..2 the tones, 3 the noise, 4 the envelope.
    Counter g[5];
    uint32_t to[3];
#pragma GCC unroll 3
    for (int t = 0; t < 3; ++t) {
        // A period of 0 holds the square wave: its counter is 0 after every sample and never
        // passes, exactly as with no increment at all.
        const bool frozen = c.tone[t].toneperiod == 0;
        g[t] = {frozen ? 0 : c.tone[t].tonecounter, c.tone[t].toneperiod, frozen ? 0 : c.toneinc,
                kNever, false};
        to[t] = c.tone[t].toneout;
    }
    g[3] = {c.noisecounter, c.noiseperiod, c.noiseinc, kNever, false};
    g[4] = {c.envcounter, c.envperiod, c.envinc, kNever, false};
    uint32_t bit = c.noisebit, shift = c.noiseshift, ei = c.envindex;
    const uint8_t* envrow = c.envtable + c.envshape * c.envsteps;
    const uint32_t envsteps = c.envsteps, envloop = c.envloopstep;
    uint32_t el = envrow[ei];
    auto envstep = [&](uint64_t steps) {
        uint64_t index = ei + steps;
        // Steps 16..47 repeat: 48 goes on at 16 (on a Ym chip 32..95, 96 at 32).
        if (index >= envsteps) {
            // Mostly one step past the end: no division for it.
            const uint64_t over = index - envloop, span = envsteps - envloop;
            index = envloop + (over < 2 * span ? over - span : over % span);
        }
        ei = static_cast<uint32_t>(index);
        el = envrow[ei];
    };

    // Per channel: 1 where the mixer leaves the tone (or the noise) out of its gate, and the
    // level it adds on each side when it passes (the envelope's channels follow el).
    uint32_t toneoff[3], noiseoff[3], addl[3], addr[3];
    bool env[3];
#pragma GCC unroll 3
    for (int t = 0; t < 3; ++t) {
        toneoff[t] = c.tone[t].tonedisable != 0 ? 1 : 0;
        noiseoff[t] = c.tone[t].noisedisable != 0 ? 1 : 0;
        env[t] = c.tone[t].envmode != 0;
    }
    auto levels = [&] {
#pragma GCC unroll 3
        for (int t = 0; t < 3; ++t) {
            const uint32_t k = env[t] ? 16 + el : c.tone[t].volume;
            addl[t] = mix.left[t][k];
            addr[t] = mix.right[t][k];
        }
    };
    uint32_t left = 0, right = 0;
    auto mixnow = [&] {
        left = right = 0;
        uint32_t partl[3], partr[3] = {};
#pragma GCC unroll 3
        for (int t = 0; t < 3; ++t) {
            const uint32_t pass = (toneoff[t] | to[t]) & (noiseoff[t] | bit);
            partl[t] = pass * addl[t];
            left += partl[t];
            if constexpr (Stereo) {
                partr[t] = pass * addr[t];
                right += partr[t];
            }
        }
        if constexpr (kApart) sink.Channels(partl, partr);
    };
    auto put = [&](size_t k) __attribute__((always_inline)) {
        sink.Put(k, left, right);
    };
    // A pass (or several) of generator k in this sample; its counter is above its period.
    auto pass = [&](int k) __attribute__((always_inline)) {
        const uint32_t n = PassPeriods(g[k].c, g[k].p);
        if (k < 3) {
            to[k] ^= n & 1u;
        } else if (k == 3) {
            for (uint32_t m = n; m != 0; --m)
                shift = Shift(shift, 1);
            bit = shift & 1u;
        } else {
            envstep(n);
            levels();
        }
    };

        // Sample j, as the rules read.
#pragma GCC unroll 5
    for (int k = 0; k < 5; ++k) {
        g[k].c += g[k].d;
        if (g[k].c > g[k].p) pass(k);
    }
    levels();
    mixnow();
    put(j++);
    if (j < end) {
        // Whose passes are heard: a channel that can add something, through the gate that
        // generator drives. The envelope is heard through any channel that follows it.
        bool noiseheard = false, envheard = false;
        for (int t = 0; t < 3; ++t) {
            const bool sounds =
                env[t]
                    ? (mix.left[t][31] | mix.right[t][31] | mix.left[t][47] | mix.right[t][47]) != 0
                    : (addl[t] | addr[t]) != 0;
            g[t].heard = sounds && toneoff[t] == 0;
            noiseheard |= sounds && noiseoff[t] == 0;
            envheard |= sounds && env[t];
        }
        g[3].heard = noiseheard;
        g[4].heard = envheard;
        for (Counter& k : g)
            if (k.heard) k.left = SamplesToPass(k);
        // Samples to the next pass of a heard generator other than k, or to the run's end.
        auto othersleft = [&](int k) {
            uint32_t o = static_cast<uint32_t>(end - j);
            for (int i = 0; i < 5; ++i)
                if (i != k) o = std::min(o, g[i].left);
            return o;
        };
        // Whether generator k, next to pass in m samples, passes at least twice before any
        // other does: a single pass costs less the common way.
        auto soloruns = [&](int k, uint32_t m) {
            const uint32_t other = othersleft(k);
            if (m >= other) return false;
            const uint64_t room = uint64_t{other - m} * g[k].d;
            return room > g[k].p;
        };
        // Generator k's passes while they come before any other's (k's left is below
        // othersleft(k)): step(n) takes n passes and sets the output. The others then catch up.
        auto solo = [&](int k, auto step) {
            const uint32_t other = othersleft(k);
            uint32_t used = 0;
            do {
                const uint32_t m = g[k].left;
                if (m > 1) sink.Hold(j, j + m - 1, left, right);
                g[k].c += m * g[k].d;
                step(PassPeriods(g[k].c, g[k].p));
                g[k].left = SamplesToPass(g[k]);
                j += m;
                put(j - 1);
                used += m;
            } while (g[k].left < other - used);
            for (int i = 0; i < 5; ++i) {
                if (i == k || !g[i].heard) continue;
                g[i].c += used * g[i].d;
                g[i].left -= used;
            }
        };
        const size_t from = j;
        while (j < end) {
            uint32_t m = static_cast<uint32_t>(end - j);
#pragma GCC unroll 5
            for (const Counter& k : g)
                m = std::min(m, k.left);
            // A run of passes of the noise alone (short periods pass every sample or two), or of
            // the envelope alone (a buzzer's short period), before any other generator's next
            // pass: only that generator is stepped, its output from what the others leave. (A
            // generator not heard never has the least samples left.) Not for a sink that keeps
            // the channels apart: the output here is only the sum.
            if (!kApart && g[3].left == m && soloruns(3, m)) {
                uint32_t l[2], r[2];
                const uint32_t keep = bit;
                for (uint32_t b = 0; b < 2; ++b) {
                    bit = b;
                    mixnow();
                    l[b] = left;
                    r[b] = right;
                }
                bit = keep;
                left = l[bit];
                right = r[bit];
                solo(3, [&](uint32_t n) {
                    for (uint32_t k = n; k != 0; --k)
                        shift = Shift(shift, 1);
                    bit = shift & 1u;
                    left = l[bit];
                    right = r[bit];
                });
                continue;
            }
            if (!kApart && g[4].left == m && soloruns(4, m)) {
                // The channels that pass follow el or add their fixed level.
                uint32_t fixedl = 0, fixedr = 0, followers = 0;
                int follower[3];
                for (int t = 0; t < 3; ++t) {
                    if (((toneoff[t] | to[t]) & (noiseoff[t] | bit)) == 0) continue;
                    if (env[t]) {
                        follower[followers++] = t;
                    } else {
                        fixedl += addl[t];
                        fixedr += addr[t];
                    }
                }
                solo(4, [&](uint32_t n) {
                    envstep(n);
                    left = fixedl;
                    right = Stereo ? fixedr : 0;
                    for (uint32_t f = 0; f < followers; ++f) {
                        left += mix.left[follower[f]][16 + el];
                        if constexpr (Stereo) right += mix.right[follower[f]][16 + el];
                    }
                });
                levels();
                continue;
            }
            // m - 1 samples with no heard pass: the output holds; then sample m.
            if (m > 1) sink.Hold(j, j + m - 1, left, right);
            bool changed = false;
#pragma GCC unroll 5
            for (int k = 0; k < 5; ++k) {
                if (!g[k].heard) continue;
                g[k].c += m * g[k].d;
                if (g[k].left == m) {
                    pass(k);
                    g[k].left = SamplesToPass(g[k]);
                    changed = true;
                } else {
                    g[k].left -= m;
                }
            }
            if (changed) mixnow();
            j += m;
            put(j - 1);
        }
        // The generators not heard: all their samples at once.
        const uint64_t n = end - from;
        for (int t = 0; t < 3; ++t)
            if (!g[t].heard) to[t] ^= static_cast<uint32_t>(SkipSamples(g[t], n) & 1u);
        if (!g[3].heard) {
            const uint64_t shifts = SkipSamples(g[3], n);
            if (shifts != 0) {
                shift = ShiftMany(shift, shifts);
                bit = shift & 1u;
            }
        }
        if (!g[4].heard) {
            const uint64_t steps = SkipSamples(g[4], n);
            if (steps != 0) envstep(steps);
        }
    }

    for (int t = 0; t < 3; ++t) {
        c.tone[t].tonecounter = g[t].c;
        c.tone[t].toneout = to[t];
    }
    c.noisecounter = g[3].c;
    c.noisebit = bit;
    c.noiseshift = shift;
    c.envcounter = g[4].c;
    c.envindex = ei;
    c.envlevel = el;
}

// n chip samples from the queued events, event i applied before sample due(stamp i) and never
// before the event ahead of it.
// table keeps the mixing levels from frame to frame.
template <bool Stereo, typename Sink, typename Due>
void RenderSamples(Sink& sink, size_t n, Due due, MixTable& table) {
    // Read once a frame: the user-interface thread may change it while a song plays, and a
    // change is heard from the next frame, 20 ms later at most.
    const MixTable& mix =
        FillMixTable(table, session.channelmask.load(std::memory_order_relaxed), Stereo);
    const uint32_t count = std::min(eventqueue.count, kMaxEvents);
    uint32_t i = 0; // runs on through the frame: queue order is application order
    size_t next = count > 0 ? due(eventqueue.stamps[0]) : n;
    size_t j = 0;
    while (j < n) {
        while (i < count && next <= j) {
            WriteChipRegister(eventqueue.registers[i], eventqueue.values[i]);
            ++i;
            next = i < count ? due(eventqueue.stamps[i]) : n;
        }
        // Up to the sample at which the next event falls due; it waits for the one before it.
        const size_t end = std::min(next, n);
        RunSamples<Stereo>(sink, j, end, mix);
        j = end;
    }
}

} // namespace chiprun
