// A second, literal reading of the chip rules: one subtraction per loop pass, the tables
// written out, nothing shared with engine/ but the event queue; and the frame steps after it
// (average, smooth, convert) as plainly. The chip tests check the engine against it; the render
// benchmark measures the engine against it as the plain way to do the same work.
#pragma once

#include "engine/session.h"

#include <array>
#include <cstdint>
#include <vector>

namespace literal {

// Renders the chip one sample at a time into 16-bit words and turns them into PCM bytes.
// RefChip::Reset must come first, as it sets the frame length and the steps per sample; each
// Render then goes through eventqueue, applies the writes that are due, advances the counters and
// mixes the three RefTone channels. Render leaves the queue as it is, so the caller clears it
// between frames. RefFrame::Convert takes Render's words. Both structs carry state from frame to
// frame, so one pair serves one tune, in order.
struct RefTone {
    uint32_t tonereg = 0, toneperiod = 0xFFFFFFFF, tonecounter = 0, toneout = 0;
    uint32_t tonedisable = 1, noisedisable = 1, volume = 0, envmode = 0;
};

// The chip rules, as written.
struct RefChip {
    RefTone t[3];
    // A 32-bit counter cannot exceed the all-ones period, so a generator stays still until its
    // period register is written.
    uint32_t noisereg = 0, noiseperiod = 0xFFFFFFFF, noisecounter = 0, noisebit = 0;
    uint32_t noiseshift = 0;
    uint32_t envreg = 0, envperiod = 0xFFFFFFFF, envcounter = 0, envshape = 0, envindex = 0;
    uint32_t envlevel = 0;
    uint32_t toneinc = 0, noiseinc = 0, envinc = 0;
    std::array<uint32_t, 2000> stamps{};
    uint32_t samples = 0;

    // Steps 0 to 15 are the opening ramp, 16 to 47 the part that repeats. Shape 10 at step 20 has
    // k 4 and piece 1, giving 4; at step 36 piece 2 gives 11, so it draws a triangle.
    static uint8_t Env(uint32_t shape, uint32_t step) {
        const uint32_t k = step % 16, piece = step / 16;
        const uint8_t falling = static_cast<uint8_t>(15 - k), rising = static_cast<uint8_t>(k);
        if (piece == 0) return shape >= 4 && shape <= 7 ? rising : shape >= 12 ? rising : falling;
        switch (shape) {
        case 8:
            return falling;
        case 10:
            return piece == 1 ? rising : falling;
        case 11:
        case 13:
            return 15;
        case 12:
            return rising;
        case 14:
            return piece == 1 ? falling : rising;
        default:
            return 0; // 0-7, 9, 15
        }
    }
    static uint32_t Volume(uint32_t level) {
        static const uint32_t kLevels[16] = {0,    512,  700,   1024,  1400,  2048,  3000,  4095,
                                             6000, 8192, 12288, 16384, 20315, 32767, 47054, 65535};
        // The quarter keeps three channels at full level within 16 bits: 65535 / 4 is 16383, and
        // three of them make 49149.
        return kLevels[level] / 4;
    }

    void Reset(int32_t rate, uint32_t samplesperframe, uint32_t seed) {
        *this = RefChip{};
        samples = samplesperframe;
        const float f = 71680.0f / static_cast<float>(samples);
        for (uint32_t j = 0; j < samples; ++j)
            stamps[j] = static_cast<uint32_t>(static_cast<double>(f) * (j + 1));
        // Step per sample in 16.16 fixed point; at 44100 Hz this is 329426, about 5.03. The
        // envelope's step has 8 fraction bits instead, matching envreg << 8.
        toneinc = static_cast<uint32_t>(221675.0 / rate * 65536.0 / 1);
        noiseinc = static_cast<uint32_t>(110837.5 / rate * 65536.0 / 1);
        envinc = static_cast<uint32_t>(110837.5 / rate * 256.0 / 1);
        // Needs a set bit among bits 2 to 16, or the shift register runs to zero and stays there.
        noiseshift = seed;
    }

    void Write(uint8_t r, uint8_t v) {
        if (r <= 5) {
            RefTone& c = t[r / 2];
            if (r % 2 == 0)
                c.tonereg = (c.tonereg & 0xFF00) | v;
            else
                c.tonereg = ((v & 0x0Fu) << 8) | (c.tonereg & 0xFF);
            c.toneperiod = c.tonereg << 16;
        } else if (r == 6) {
            noisereg = v & 0x1F;
            // A period of 0 would keep Render's subtraction loop from ending, so 0 counts as 1;
            // the envelope does the same, while a tone period of 0 is handled in Render.
            if (noisereg == 0) noisereg = 1;
            noiseperiod = noisereg << 16;
        } else if (r == 7) {
            for (int i = 0; i < 3; ++i) {
                t[i].tonedisable = (v >> i) & 1;
                t[i].noisedisable = (v >> (i + 3)) & 1;
            }
        } else if (r >= 8 && r <= 10) {
            t[r - 8].volume = v & 0x0F;
            t[r - 8].envmode = v & 0x10;
        } else if (r == 11 || r == 12) {
            envreg = r == 11 ? (envreg & 0xFF00) | v : (uint32_t{v} << 8) | (envreg & 0xFF);
            if (envreg == 0) envreg = 1;
            envperiod = envreg << 8;
        } else if (r == 13 && v != 255) {
            envshape = v & 0x0F;
            envindex = 0;
            envcounter = 0;
        }
    }

    void Render(std::vector<uint16_t>& out, bool stereo, uint32_t mask) {
        out.assign(samples * (stereo ? 2 : 1), 0);
        uint32_t i = 0;
        for (uint32_t j = 0; j < samples; ++j) {
            // Writes stamped before the sample's end take effect ahead of its counters. The scan
            // stops at the first later stamp, so the queue has to be in time order.
            while (i < eventqueue.count && eventqueue.stamps[i] < stamps[j]) {
                Write(eventqueue.registers[i], eventqueue.values[i]);
                ++i;
            }
            envcounter += envinc;
            noisecounter += noiseinc;
            for (RefTone& c : t)
                c.tonecounter += toneinc;
            while (envcounter > envperiod) {
                envcounter -= envperiod;
                // 48 goes back to 16, not 0, so the opening ramp plays once per restart through
                // register 13.
                if (++envindex == 48) envindex = 16;
            }
            envlevel = Env(envshape, envindex);
            while (noisecounter > noiseperiod) {
                noisecounter -= noiseperiod;
                const uint32_t s = noiseshift;
                noiseshift = (s >> 1) | ((((s >> 16) ^ (s >> 2)) & 1) << 16);
                noisebit = noiseshift & 1;
            }
            for (RefTone& c : t) {
                if (c.toneperiod == 0) {
                    c.tonecounter = 0;
                    continue;
                }
                while (c.tonecounter > c.toneperiod) {
                    c.tonecounter -= c.toneperiod;
                    c.toneout ^= 1;
                }
            }
            // Mask 0xC6 puts channel 0 left, channel 1 on both sides and channel 2 right.
            static const uint32_t kLeft[3] = {0x80, 0x40, 0x20}, kRight[3] = {0x08, 0x04, 0x02};
            uint32_t left = 0, right = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const RefTone& c = t[ch];
                if (!((c.tonedisable || c.toneout == 1) && (c.noisedisable || noisebit == 1)))
                    continue;
                const uint32_t level = Volume(c.envmode ? envlevel : c.volume);
                const bool l = mask & kLeft[ch], r = mask & kRight[ch];
                if (!stereo) {
                    if (l || r) left += level;
                } else if (l && r) {
                    left += 67 * level / 100;
                    right += 67 * level / 100;
                } else if (l) {
                    left += level;
                } else if (r) {
                    right += level;
                }
            }
            out[stereo ? 2 * j : j] = static_cast<uint16_t>(left);
            if (stereo) out[2 * j + 1] = static_cast<uint16_t>(right);
        }
    }
};

// RenderFrame's steps 3 to 5 at an oversample of 1, as plainly: smoothing against the last
// samples, then 16-bit little-endian (or 8-bit) PCM.
struct RefFrame {
    int32_t lastleft = 99999999, lastright = 99999999;

    void Convert(const std::vector<uint16_t>& chip, bool stereo, bool bits16,
                 std::vector<uint8_t>& bytes) {
        std::vector<uint16_t> w = chip;
        const size_t step = stereo ? 2 : 1, samples = w.size() / step;
        // Starts at 1: sample 0 passes unchanged and is not kept, so sample 1 is smoothed against
        // the previous frame's last. With 1000 kept, 2000 becomes (1000 + 6000) / 4 = 1750, and
        // 1750 is kept.
        for (size_t j = 1; j < samples; ++j) {
            if (lastleft != 99999999)
                w[j * step] = static_cast<uint16_t>((lastleft + 3 * w[j * step]) / 4);
            lastleft = w[j * step];
            if (stereo) {
                if (lastright != 99999999)
                    w[j * step + 1] = static_cast<uint16_t>((lastright + 3 * w[j * step + 1]) / 4);
                lastright = w[j * step + 1];
            }
        }
        bytes.resize(w.size() * (bits16 ? 2 : 1));
        for (size_t k = 0; k < w.size(); ++k) {
            if (bits16) {
                // Moves the midpoint 32768 to 0: 0 becomes 0x8000, and 49149 becomes 0x3FFD,
                // stored as FD 3F.
                const uint16_t s = static_cast<uint16_t>(w[k] - 32768);
                bytes[2 * k] = static_cast<uint8_t>(s & 0xFF);
                bytes[2 * k + 1] = static_cast<uint8_t>(s >> 8);
            } else {
                bytes[k] = static_cast<uint8_t>(w[k] >> 8);
            }
        }
    }
};

} // namespace literal
