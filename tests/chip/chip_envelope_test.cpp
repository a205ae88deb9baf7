// The envelope: every shape's steps, the loop over steps 16 to 47, restarts and run-ons.
#include "chip_fixture.h"

#include <string_view>

namespace {

// The first 64 steps of each shape as hex levels: 48 steps, then 16 to 31 again.
constexpr std::string_view kFall = "FEDCBA9876543210";
constexpr std::string_view kRise = "0123456789ABCDEF";
constexpr std::string_view kLow = "0000000000000000";
constexpr std::string_view kHigh = "FFFFFFFFFFFFFFFF";

struct ShapeCase {
    uint8_t shape;
    std::string_view steps[4]; // steps 0-15, 16-31, 32-47, 48-63
};

const ShapeCase kShapeCases[] = {
    {0, {kFall, kLow, kLow, kLow}},     {1, {kFall, kLow, kLow, kLow}},
    {2, {kFall, kLow, kLow, kLow}},     {3, {kFall, kLow, kLow, kLow}},
    {4, {kRise, kLow, kLow, kLow}},     {5, {kRise, kLow, kLow, kLow}},
    {6, {kRise, kLow, kLow, kLow}},     {7, {kRise, kLow, kLow, kLow}},
    {8, {kFall, kFall, kFall, kFall}},  {9, {kFall, kLow, kLow, kLow}},
    {10, {kFall, kRise, kFall, kRise}}, {11, {kFall, kHigh, kHigh, kHigh}},
    {12, {kRise, kRise, kRise, kRise}}, {13, {kRise, kHigh, kHigh, kHigh}},
    {14, {kRise, kFall, kRise, kFall}}, {15, {kRise, kLow, kLow, kLow}},
};

// Level of step s: past step 63 the table above repeats its last 32 steps.
int ExpectedLevel(const ShapeCase& c, uint64_t s) {
    if (s >= 64) s = 32 + (s - 32) % 32;
    const char h = c.steps[s / 16][s % 16];
    return h <= '9' ? h - '0' : h - 'A' + 10;
}

constexpr uint8_t kEnvReg = 10; // period 2560 in 24.8: at 44100 Hz a step about every 4 samples

class ChipShapeTest : public ChipTest, public ::testing::WithParamInterface<ShapeCase> {};

// Channel A in envelope mode, tone and noise off, mono: each sample shows the level of the step
// the envelope has reached, about 220 steps over one frame.
TEST_P(ChipShapeTest, LevelsFollowTheShapeOverMoreThan48Steps) {
    const ShapeCase& c = GetParam();
    StartSong(44100, 0);
    Write(8, 0x10);
    Write(11, kEnvReg);
    Write(12, 0);
    Write(13, c.shape);
    const std::vector<uint16_t> out = Frame();
    const uint64_t period = uint64_t{kEnvReg} << 8;
    ASSERT_GT(PassedPeriods(out.size(), 643, period), 200u);
    for (size_t j = 0; j < out.size(); ++j) {
        const uint64_t step = PassedPeriods(j + 1, 643, period);
        ASSERT_EQ(out[j], volumetable[ExpectedLevel(c, step)])
            << "shape " << int{c.shape} << " step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ChipShapeTest, ::testing::ValuesIn(kShapeCases));

TEST_F(ChipTest, EnvelopeTableHoldsTheShapes) {
    for (const ShapeCase& c : kShapeCases)
        for (int s = 0; s < kEnvSteps; ++s)
            ASSERT_EQ(envelopetable[c.shape][s], ExpectedLevel(c, s)) << int{c.shape} << " " << s;
}

// Shape 10 from the start of the frame; a mid-frame write of 255 leaves it running, a write of
// 10 starts it again at step 0.
TEST_F(ChipTest, MidFrameShapeWriteRestartsButTwoFiftyFiveRunsOn) {
    const ShapeCase& shape10 = kShapeCases[10];
    const uint64_t period = uint64_t{kEnvReg} << 8;
    for (uint8_t write : {255, 10}) {
        StartSong(44100, 0);
        Write(8, 0x10);
        Write(11, kEnvReg);
        Write(13, 10);
        Write(13, write, 30000);
        const uint32_t restart = FirstSampleAfter(30000);
        const std::vector<uint16_t> out = Frame();
        for (size_t j = 0; j < out.size(); ++j) {
            const uint64_t from = (write == 10 && j >= restart) ? restart : 0;
            const uint64_t step = PassedPeriods(j + 1 - from, 643, period);
            ASSERT_EQ(out[j], volumetable[ExpectedLevel(shape10, step)])
                << "write " << int{write} << " sample " << j;
        }
    }
}

// The envelope counter ran on for minutes while the period was unset; the first period write
// then takes the counter down at once, to where one subtraction per step would leave it. Sample
// 0 brings it to 0xFFFF0000, a whole number of periods: the last one is not yet passed.
TEST_F(ChipTest, LongUnsetPeriodThenShortPeriodLandsOnTheSameStep) {
    const ShapeCase& shape8 = kShapeCases[8];
    StartSong(44100, 0);
    Write(8, 0x10);
    Write(13, 8);
    Frame();
    aychip.envcounter = 0xFFFF0000 - 643; // as after about 150 s of an unset period
    Write(11, 1);                         // period 256
    const std::vector<uint16_t> out = Frame();
    const uint64_t first = (0xFFFF0000ull - 1) / 256; // residue 256, not 0
    EXPECT_EQ(out[0], volumetable[ExpectedLevel(shape8, 32 + (first - 32) % 32)]);
    const uint64_t total = 0xFFFF0000ull + 882ull * 643;
    const uint64_t steps = (total - 1) / 256;
    EXPECT_EQ(aychip.envindex, 16 + (steps - 16) % 32);
    EXPECT_EQ(aychip.envcounter, total - steps * 256);
    EXPECT_EQ(out[882], volumetable[ExpectedLevel(shape8, 32 + (steps - 32) % 32)]);
}

// Period 643 x 256 = 256 increments of 643 exactly: the counter equals the period after sample
// 255, which is not yet a step; the step comes one sample later.
TEST_F(ChipTest, CounterEqualToItsPeriodHasNotPassedIt) {
    StartSong(44100, 0);
    Write(8, 0x10);
    Write(11, 643 & 0xFF);
    Write(12, 643 >> 8);
    Write(13, 0);
    const std::vector<uint16_t> out = Frame();
    EXPECT_EQ(out[255], volumetable[15]);
    EXPECT_EQ(out[256], volumetable[14]);
}

} // namespace
