// Time in the chip: square waves and noise against their periods, across frames; events at
// their stamps and in queue order.
#include "chip_fixture.h"

namespace {

// Next state of the 17-bit noise register, written out independently of the chip.
uint32_t NextShift(uint32_t s) {
    return (s >> 1) | ((((s >> 16) ^ (s >> 2)) & 1u) << 16);
}

struct ToneCase {
    int32_t rate;
    int32_t stereo;
    uint16_t tonereg;
};

class ChipToneTest : public ChipTest, public ::testing::WithParamInterface<ToneCase> {};

// Channel A alone with its tone on: after chip sample n the square wave has inverted once per
// period passed, so it is 1 exactly when that count is odd. Three frames: the phase runs on.
TEST_P(ChipToneTest, SquareWaveInvertsOncePerPeriodAcrossFrames) {
    const ToneCase& c = GetParam();
    StartSong(c.rate, c.stereo);
    session.channelmask = 0x80;
    const uint64_t inc = aychip.toneinc;
    const uint64_t period = static_cast<uint64_t>(c.tonereg) << 16;
    const size_t step = c.stereo == 1 ? 2 : 1;
    uint64_t n = 0;
    for (int frame = 0; frame < 3; ++frame) {
        if (frame == 0) {
            Write(7, 0x3E);
            Write(8, 15);
            Write(0, c.tonereg & 0xFF);
            Write(1, c.tonereg >> 8);
        }
        const std::vector<uint16_t> out = Frame();
        for (size_t j = 0; j < out.size() / step; ++j) {
            ++n;
            const uint16_t expected = (PassedPeriods(n, inc, period) & 1) != 0 ? kFull : 0;
            ASSERT_EQ(out[j * step], expected) << "frame " << frame << " sample " << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Periods, ChipToneTest,
                         ::testing::Values(ToneCase{44100, 1, 1}, ToneCase{44100, 0, 7},
                                           ToneCase{44100, 1, 0x123}, ToneCase{22050, 0, 1},
                                           ToneCase{22050, 1, 0x0FFF}, ToneCase{45454, 1, 100}));

TEST_F(ChipTest, NoiseDrawsOneBitPerPeriodAndPeriodZeroActsAsOne) {
    for (uint8_t reg6 : {0, 1, 5, 31, 0xE3}) {
        StartSong(44100, 0);
        Write(7, 0x37); // noise A on, every tone off
        Write(8, 15);
        Write(6, reg6);
        const uint32_t noisereg = (reg6 & 0x1F) == 0 ? 1 : reg6 & 0x1F;
        uint32_t shift = 16838;
        uint64_t shifts = 0;
        uint64_t n = 0;
        for (int frame = 0; frame < 2; ++frame) {
            for (uint16_t word : Frame()) {
                ++n;
                for (uint64_t want = PassedPeriods(n, 164713, uint64_t{noisereg} << 16);
                     shifts < want; ++shifts)
                    shift = NextShift(shift);
                const uint16_t expected = shifts > 0 && (shift & 1u) != 0 ? kFull : 0;
                ASSERT_EQ(word, expected) << "reg6 " << int{reg6} << " sample " << n;
            }
        }
    }
}

// Writing 0 to both halves of a tone period holds the square wave at whatever level it has;
// the channel then sounds all the time or never, into the next frame too.
TEST_F(ChipTest, TonePeriodZeroFreezesTheSquareWave) {
    session.channelmask = 0x80;
    for (uint32_t stamp : {3000u, 3100u, 3200u, 3300u, 3400u, 50000u}) {
        StartSong(44100, 0);
        Write(7, 0x3E);
        Write(8, 15);
        Write(0, 1);
        Write(0, 0, stamp); // register 1 is still 0
        const uint32_t first = FirstSampleAfter(stamp);
        const uint16_t held = (PassedPeriods(first, aychip.toneinc, 1u << 16) & 1) != 0 ? kFull : 0;
        std::vector<uint16_t> out = Frame();
        EXPECT_EQ(out[first - 1], held);
        for (size_t j = first; j < out.size(); ++j)
            ASSERT_EQ(out[j], held) << stamp << " sample " << j;
        for (uint16_t w : Frame())
            ASSERT_EQ(w, held) << stamp;
    }
}

TEST_F(ChipTest, TonePeriodZeroFromTheStartKeepsAnEnabledToneSilent) {
    Write(7, 0x3E);
    Write(8, 15);
    Write(0, 0);
    Write(1, 0);
    for (uint16_t w : Frame())
        ASSERT_EQ(w, 0);
}

TEST_F(ChipTest, EventStampedZeroSoundsFromTheFirstSample) {
    Write(8, 15, 0);
    EXPECT_EQ(Frame()[0], kFull);
}

// At 44100 Hz sample 11 ends at tick 974 and sample 12 at 1055: an event at 1000 is applied
// before sample 12.
TEST_F(ChipTest, EventsOfOneStampApplyInQueueOrder) {
    ASSERT_EQ(FirstSampleAfter(1000), 12u);
    Write(8, 5, 1000);
    Write(8, 15, 1000);
    std::vector<uint16_t> out = Frame();
    EXPECT_EQ(out[2 * 11], 0);
    EXPECT_EQ(out[2 * 12], kFull);

    Write(8, 15, 1000);
    Write(8, 5, 1000);
    out = Frame();
    EXPECT_EQ(out[2 * 12], volumetable[5]);
}

// Sample 491 ends at 39939, sample 492 at 40020: the early-stamped write queued behind the
// one at 40000 waits for it, and, applied after it, has the last word.
TEST_F(ChipTest, EventQueuedBehindALaterStampWaitsForIt) {
    ASSERT_EQ(FirstSampleAfter(40000), 492u);
    Write(8, 15, 40000);
    Write(8, 7, 100);
    const std::vector<uint16_t> out = Frame();
    for (size_t j = 0; j < 492; ++j)
        ASSERT_EQ(out[2 * j], 0) << j;
    for (size_t j = 492; j < 883; ++j)
        ASSERT_EQ(out[2 * j], volumetable[7]) << j;
}

TEST_F(ChipTest, EventAtTheFrameEndOrLaterIsNeverApplied) {
    Write(8, 15, 71679); // due before the last sample
    Write(9, 15, kFrameTicks);
    Write(10, 15, 0xFFFFFFFF);
    const std::vector<uint16_t> out = Frame();
    EXPECT_EQ(out[2 * 881], 0);
    EXPECT_EQ(out[2 * 882], kFull);
    EXPECT_EQ(out[2 * 882 + 1], 0);
    EXPECT_EQ(aychip.tone[1].volume, 0u);
    EXPECT_EQ(aychip.tone[2].volume, 0u);
}

TEST_F(ChipTest, RenderingReadsTheQueueWithoutEmptyingIt) {
    Write(8, 15);
    Write(9, 15, 5000);
    RenderChipStereo();
    EXPECT_EQ(eventqueue.count, 2u);
}

TEST_F(ChipTest, OversampledFrameFillsEveryChipSampleAndSpreadsTheEvents) {
    StartSong(44100, 1, 2);
    ASSERT_EQ(session.chipbuffer.size(), 2u * 2u * 883u);
    Write(8, 15, 0);
    Write(10, 15, 1000); // chip sample 23 ends at tick 974, 24 at 1014
    ASSERT_EQ(FirstSampleAfter(1000), 24u);
    const std::vector<uint16_t> out = Frame();
    for (size_t j = 0; j < 2 * 883; ++j) {
        ASSERT_EQ(out[2 * j], kFull) << j;
        ASSERT_EQ(out[2 * j + 1], j < 24 ? 0 : kFull) << j;
    }
}

// Bad calls stay inside the buffers: no chipbuffer (no SetupSession), and a count that has
// run past the queue's arrays.
TEST_F(ChipTest, RenderingStaysInsideTheBuffers) {
    FreeSession();
    RenderChipStereo();
    RenderChipMono();
    EXPECT_TRUE(session.chipbuffer.empty());

    SetupSession();
    for (uint32_t k = 0; k < kMaxEvents; ++k)
        eventqueue.stamps[k] = kFrameTicks;
    eventqueue.count = kMaxEvents + 100;
    RenderChipMono();
    EXPECT_EQ(session.chipbuffer[0], 0);
}

} // namespace
