// The chip against a second, literal reading of its rules: one subtraction per loop pass, the
// tables written out, nothing shared with engine/ but the event queue. Random register scripts
// (every register, stamps in and out of order, past the frame end) over several frames, at
// the three rates of the program, mono and stereo, with the channel mask changed between
// frames. Any difference in a word or in the state after a frame is a fault of one of the two.
#include "chip_fixture.h"

#include <array>
#include <cstdint>
#include <random>
#include <string>

namespace {

struct RefTone {
    uint32_t tonereg = 0, toneperiod = 0xFFFFFFFF, tonecounter = 0, toneout = 0;
    uint32_t tonedisable = 1, noisedisable = 1, volume = 0, envmode = 0;
};

// The chip rules, as written.
struct RefChip {
    RefTone t[3];
    uint32_t noisereg = 0, noiseperiod = 0xFFFFFFFF, noisecounter = 0, noisebit = 0;
    uint32_t noiseshift = 0;
    uint32_t envreg = 0, envperiod = 0xFFFFFFFF, envcounter = 0, envshape = 0, envindex = 0;
    uint32_t envlevel = 0;
    uint32_t toneinc = 0, noiseinc = 0, envinc = 0;
    std::array<uint32_t, 2000> stamps{};
    uint32_t samples = 0;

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
        return kLevels[level] / 4;
    }

    void Reset(int32_t rate, uint32_t samplesperframe, uint32_t seed) {
        *this = RefChip{};
        samples = samplesperframe;
        const float f = 71680.0f / static_cast<float>(samples);
        for (uint32_t j = 0; j < samples; ++j)
            stamps[j] = static_cast<uint32_t>(static_cast<double>(f) * (j + 1));
        toneinc = static_cast<uint32_t>(221675.0 / rate * 65536.0 / 1);
        noiseinc = static_cast<uint32_t>(110837.5 / rate * 65536.0 / 1);
        envinc = static_cast<uint32_t>(110837.5 / rate * 256.0 / 1);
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

void ExpectSameState(const RefChip& r) {
    const AyChip& c = aychip;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c.tone[i].tonereg, r.t[i].tonereg) << i;
        EXPECT_EQ(c.tone[i].toneperiod, r.t[i].toneperiod) << i;
        EXPECT_EQ(c.tone[i].tonecounter, r.t[i].tonecounter) << i;
        EXPECT_EQ(c.tone[i].toneout, r.t[i].toneout) << i;
        EXPECT_EQ(c.tone[i].volume, r.t[i].volume) << i;
    }
    EXPECT_EQ(c.noisecounter, r.noisecounter);
    EXPECT_EQ(c.noiseshift, r.noiseshift);
    EXPECT_EQ(c.noisebit, r.noisebit);
    EXPECT_EQ(c.envcounter, r.envcounter);
    EXPECT_EQ(c.envindex, r.envindex);
    EXPECT_EQ(c.envlevel, r.envlevel);
}

struct ScriptCase {
    int32_t rate;
    int32_t stereo;
    uint32_t seed; // of the random script
};

class ChipReferenceTest : public ChipTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ChipReferenceTest, RandomScriptRendersAsThePartReadLiterally) {
    const ScriptCase& c = GetParam();
    StartSong(c.rate, c.stereo);
    ASSERT_EQ(samplestamps[samplestampcount - 1], kFrameTicks); // no pinning at these rates
    RefChip ref;
    ref.Reset(c.rate, static_cast<uint32_t>(session.SBSamples), 16838); // first seed of a run
    std::mt19937 rng(c.seed);
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    std::vector<uint16_t> expected;
    for (int frame = 0; frame < 60; ++frame) {
        const uint32_t mask = pick(256);
        session.channelmask = mask;
        // Mostly rising stamps, now and then one out of order or past the frame's end.
        uint32_t stamp = 0;
        const uint32_t events = pick(40);
        for (uint32_t e = 0; e < events; ++e) {
            const uint32_t kind = pick(20);
            if (kind == 0)
                stamp = kFrameTicks + pick(1000);
            else if (kind == 1)
                stamp = pick(stamp + 1);
            else
                stamp = std::min(stamp + pick(8000), kFrameTicks - 1);
            uint8_t reg = static_cast<uint8_t>(pick(16));
            uint8_t value = static_cast<uint8_t>(pick(256));
            // Short periods now and then, so every generator really runs within a frame.
            if (reg == 1 || reg == 3 || reg == 5 || reg == 12) value &= pick(2) ? 0x00 : 0xFF;
            if (reg == 13 && pick(4) == 0) value = 255;
            ASSERT_TRUE(AppendEvent(reg, value, stamp));
        }
        ref.Render(expected, c.stereo == 1, mask);
        const std::vector<uint16_t> out = Frame(); // empties the queue
        ASSERT_EQ(out, expected) << "frame " << frame;
        ExpectSameState(ref);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ChipReferenceTest,
                         ::testing::Values(ScriptCase{44100, 1, 1}, ScriptCase{44100, 0, 2},
                                           ScriptCase{22050, 1, 3}, ScriptCase{22050, 0, 4},
                                           ScriptCase{45454, 1, 5}, ScriptCase{45454, 0, 6},
                                           ScriptCase{44100, 1, 7}, ScriptCase{22050, 1, 8}),
                         [](const auto& p) {
                             return std::to_string(p.param.rate) +
                                    (p.param.stereo ? "Stereo" : "Mono") + "Script" +
                                    std::to_string(p.param.seed);
                         });

} // namespace
