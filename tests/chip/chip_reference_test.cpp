// The chip against a second, literal reading of its rules (bench/render/literal_chip.h: one
// subtraction per loop pass, the tables written out, nothing shared with engine/ but the event
// queue). Random register scripts (every register, stamps in and out of order, past the frame
// end) over several frames, at the three rates of the program, mono and stereo, with the
// channel mask changed between frames. Any difference in a word or in the state after a frame is a fault of one of the two.
#include "chip_fixture.h"

#include "bench/render/literal_chip.h"

#include <array>
#include <cstdint>
#include <random>
#include <string>

namespace {

using literal::RefChip;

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

TEST_P(ChipReferenceTest, RandomScriptRendersAsTheRulesReadLiterally) {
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
