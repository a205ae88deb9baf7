// ResetChip: increments and sample stamps from the rate, the start state, the noise seeds.
#include "chip_fixture.h"

#include <algorithm>

namespace {

struct RateCase {
    int32_t rate;
    uint32_t toneinc, noiseinc, envinc;
    uint32_t samples, firststamp;
};

class ChipRateTest : public ChipTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(ChipRateTest, IncrementsAndStampsFollowTheRate) {
    const RateCase& c = GetParam();
    StartSong(c.rate, 1);
    EXPECT_EQ(aychip.toneinc, c.toneinc);
    EXPECT_EQ(aychip.noiseinc, c.noiseinc);
    EXPECT_EQ(aychip.envinc, c.envinc);
    ASSERT_EQ(samplestampcount, c.samples);
    EXPECT_EQ(samplestamps[0], c.firststamp);
    EXPECT_EQ(samplestamps[c.samples - 1], kFrameTicks);
    for (uint32_t j = 1; j < c.samples; ++j)
        ASSERT_LT(samplestamps[j - 1], samplestamps[j]) << j;
}

INSTANTIATE_TEST_SUITE_P(Rates, ChipRateTest,
                         ::testing::Values(RateCase{44100, 329426, 164713, 643, 883, 81},
                                           RateCase{22050, 658852, 329426, 1286, 442, 162},
                                           RateCase{45454, 319613, 159806, 624, 910, 78}));

// At 48000 Hz the product for the last stamp is 71679.9: the frame's end is pinned to 71680 so
// an event stamped 71679 is still applied.
TEST_F(ChipTest, LastStampIsTheFrameEndAtAnyRate) {
    for (int32_t rate : {48000, 8000, 11025, 32000, 96000}) {
        StartSong(rate, 1);
        ASSERT_EQ(samplestampcount, static_cast<uint32_t>(rate / 50 + 1));
        EXPECT_EQ(samplestamps[samplestampcount - 1], kFrameTicks) << rate;
        EXPECT_LT(samplestamps[samplestampcount - 2], kFrameTicks) << rate;
    }
}

TEST_F(ChipTest, OversamplingDividesTheIncrementsAndStampsEveryChipSample) {
    StartSong(44100, 1, 2);
    EXPECT_EQ(aychip.toneinc, 164713u); // 221675 / 44100 * 65536 / 2
    EXPECT_EQ(aychip.envinc, 321u);
    ASSERT_EQ(samplestampcount, 2u * 883u);
    EXPECT_EQ(samplestamps[0], 40u); // 71680 / 1766 = 40.589
    EXPECT_EQ(samplestamps[2 * 883 - 1], kFrameTicks);
}

TEST_F(ChipTest, ResetLeavesPeriodsUnsetAndEveryChannelOff) {
    WriteChipRegister(7, 0);
    WriteChipRegister(8, 15);
    WriteChipRegister(13, 10);
    ASSERT_TRUE(AppendEvent(8, 15, 0));
    ResetChip();
    for (const AyTone& t : aychip.tone) {
        EXPECT_EQ(t.toneperiod, kPeriodUnset);
        EXPECT_NE(t.tonedisable, 0u);
        EXPECT_NE(t.noisedisable, 0u);
        EXPECT_EQ(t.tonereg | t.tonecounter | t.toneout | t.volume | t.envmode, 0u);
    }
    EXPECT_EQ(aychip.noiseperiod, kPeriodUnset);
    EXPECT_EQ(aychip.envperiod, kPeriodUnset);
    EXPECT_EQ(aychip.noisereg | aychip.noisecounter | aychip.noisebit, 0u);
    EXPECT_EQ(aychip.envreg | aychip.envcounter | aychip.envshape | aychip.envindex, 0u);
    EXPECT_EQ(eventqueue.count, 0u);
}

TEST_F(ChipTest, VolumeTableIsTheLevelTableQuartered) {
    const uint16_t expected[16] = {0,    128,  175,  256,  350,  512,  750,   1023,
                                   1500, 2048, 3072, 4096, 5078, 8191, 11763, 16383};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(volumetable[i], expected[i]) << i;
}

TEST_F(ChipTest, NoiseSeedsFollowTheReferenceGeneratorFromTheStartOfTheRun) {
    const uint32_t expected[] = {16838, 5758, 10113, 17515, 31051};
    ResetNoiseSeed();
    for (uint32_t seed : expected) {
        ResetChip();
        EXPECT_EQ(aychip.noiseshift, seed);
    }
    ResetNoiseSeed();
    ResetChip();
    EXPECT_EQ(aychip.noiseshift, 16838u);
}

// The chip is seeded with the generator's value as it is, even when that value dies out: the
// 7498th song of a run gets 0, the 8002nd 1 and the 9625th 3, and a channel gated by the noise
// is silent for that whole song. A seed "repaired" to keep the noise alive would fail here.
TEST_F(ChipTest, SeedsThatDieOutAreKeptAsTheGeneratorGivesThem) {
    ResetNoiseSeed();
    std::vector<uint32_t> seeds(1); // seeds[song], from song 1
    for (int song = 1; song <= 9625; ++song) {
        ResetChip();
        seeds.push_back(aychip.noiseshift);
    }
    EXPECT_EQ(seeds[7498], 0u);
    EXPECT_EQ(seeds[8002], 1u);
    EXPECT_EQ(seeds[9625], 3u);
    EXPECT_EQ(std::count_if(seeds.begin() + 1, seeds.end(), [](uint32_t v) { return v < 4; }), 3);

    // The 7498th song: noise of A on, tone off, full volume. The gate never opens.
    StartSong(44100, 0);
    aychip.noiseshift = seeds[7498];
    Write(7, 0x37);
    Write(8, 15);
    Write(6, 1);
    for (int frame = 0; frame < 3; ++frame)
        for (uint16_t w : Frame())
            ASSERT_EQ(w, 0) << frame;
    EXPECT_EQ(aychip.noiseshift, 0u);
}

struct ShiftCase {
    uint32_t before, after;
};

TEST_F(ChipTest, ShiftNoiseFeedsBitSixteenXorBitTwoIntoBitSixteen) {
    const ShiftCase cases[] = {
        {0, 0},                          // 0 stays 0 for good
        {1, 0},                          // bit 0 shifts out without feedback
        {4, 2 | 1u << 16},               // bit 2 alone feeds 1
        {1u << 16, 1u << 15 | 1u << 16}, // bit 16 alone feeds 1
        {1u << 16 | 4, 1u << 15 | 2},    // both: 0
        {0x1FFFF, 0xFFFF},               // all ones
        {16838, 16838 >> 1 | 1u << 16},  // the first seed: bit 2 is set
    };
    for (const ShiftCase& c : cases) {
        aychip.noiseshift = c.before;
        EXPECT_EQ(ShiftNoise(), c.after) << c.before;
        EXPECT_EQ(aychip.noiseshift, c.after);
    }
}

TEST_F(ChipTest, NoiseRegisterRepeatsAfter32767Steps) {
    aychip.noiseshift = 16838;
    for (int i = 0; i < 17; ++i)
        ShiftNoise(); // past the seed's own bits
    const uint32_t start = aychip.noiseshift;
    uint32_t steps = 0;
    do {
        ShiftNoise();
        ++steps;
    } while (aychip.noiseshift != start && steps < 70000);
    EXPECT_EQ(steps, 32767u);
}

} // namespace
