// The chip model of a song: the clock sets the tone, noise and envelope rates; the YM2149 has a
// 32-step envelope at twice the step rate (same period) and its own measured levels.
#include "chip_fixture.h"

#include <cmath>
#include <string>

namespace {

class ChipModelTest : public ChipTest {
  protected:
    void TearDown() override {
        chipmodel = ChipModel{};
        ChipTest::TearDown();
    }
    void StartModel(ChipType type, uint32_t clock, int32_t rate = 44100, int32_t stereo = 0) {
        chipmodel = ChipModel{type, clock};
        StartSong(rate, stereo);
    }
};

// Rising edges of channel A's square wave over two seconds, mono; the frequency is the number
// of whole cycles between the first and the last edge over the time between them.
double MeasuredToneHz(int32_t rate, int frames) {
    std::vector<uint16_t> all;
    for (int f = 0; f < frames; ++f) {
        RenderChipMono();
        ClearEvents();
        all.insert(all.end(), session.chipbuffer.begin(), session.chipbuffer.end());
    }
    long first = -1, last = -1, edges = 0;
    for (size_t j = 1; j < all.size(); ++j)
        if (all[j - 1] == 0 && all[j] != 0) {
            if (first < 0) first = static_cast<long>(j);
            last = static_cast<long>(j);
            ++edges;
        }
    if (edges < 2) return 0;
    return static_cast<double>(edges - 1) * rate / static_cast<double>(last - first);
}

struct ClockCase {
    ChipType type;
    uint32_t clock;
    uint16_t period;
    double hz; // clock / 16 / period
};

TEST_F(ChipModelTest, ToneFrequencyFollowsTheClock) {
    const ClockCase cases[] = {
        {ChipType::Ay, 1000000, 100, 625.0},
        {ChipType::Ym, 1000000, 100, 625.0},
        {ChipType::Ay, 1000000, 7, 8928.571},
        {ChipType::Ym, 2000000, 0x123, 429.553},
        {ChipType::Ay, kDefaultChipClock, 100, 1108.375},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.clock) + " period " + std::to_string(c.period));
        StartModel(c.type, c.clock);
        session.channelmask = 0x80;
        Write(7, 0x3E);
        Write(8, 15);
        Write(0, c.period & 0xFF);
        Write(1, c.period >> 8);
        const double hz = MeasuredToneHz(44100, 100);
        EXPECT_NEAR(hz, c.hz, c.hz * 2e-4);
    }
}

// The noise and envelope rates are clock / 16 (the envelope's 32 steps at clock / 8 on a YM);
// the default clock keeps the increments of every rate as they were.
TEST_F(ChipModelTest, IncrementsFollowTheClockAndTheType) {
    StartModel(ChipType::Ay, 1000000);
    EXPECT_EQ(aychip.toneinc, static_cast<uint32_t>(125000.0 / 44100 * 65536.0));
    EXPECT_EQ(aychip.noiseinc, static_cast<uint32_t>(62500.0 / 44100 * 65536.0));
    EXPECT_EQ(aychip.envinc, static_cast<uint32_t>(62500.0 / 44100 * 256.0));
    StartModel(ChipType::Ym, 1000000);
    EXPECT_EQ(aychip.noiseinc, static_cast<uint32_t>(62500.0 / 44100 * 65536.0));
    EXPECT_EQ(aychip.envinc, static_cast<uint32_t>(125000.0 / 44100 * 256.0));
    StartModel(ChipType::Ay, 0xFFFFFFFF, 50); // clamped: the increments stay inside 32 bits
    EXPECT_EQ(aychip.toneinc, static_cast<uint32_t>(kMaxChipClock / 8.0 / 50 * 65536.0));
    StartModel(ChipType::Ay, kDefaultChipClock);
    EXPECT_EQ(aychip.toneinc, 329426u);
    EXPECT_EQ(aychip.noiseinc, 164713u);
    EXPECT_EQ(aychip.envinc, 643u);
    EXPECT_EQ(volumetable[15], 16383);
    EXPECT_EQ(volumetable[8], 1500);
}

// Envelope step 2k + 1 is the measured fixed level k; even steps are the geometric mean of
// their neighbours; step 0 is silent.
TEST_F(ChipModelTest, YmLevelsAreTheMeasuredOnesWithGeometricMeansBetween) {
    const double measured[16] = {.000, .005, .008, .012, .018, .024, .036, .048,
                                 .069, .095, .139, .191, .287, .407, .648, 1.00};
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(ymleveltable[k], std::lround(measured[k] * 65535)) << k;
        EXPECT_EQ(ymenvleveltable[2 * k + 1], ymleveltable[k]) << k;
        if (k > 0) {
            EXPECT_EQ(ymenvleveltable[2 * k],
                      std::lround(65535 * std::sqrt(measured[k - 1] * measured[k])))
                << k;
        }
    }
    EXPECT_EQ(ymenvleveltable[0], 0);
    StartModel(ChipType::Ym, 2000000);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(volumetable[k], ymleveltable[k] / 4) << k;
        EXPECT_EQ(envvolumetable[2 * k + 1], volumetable[k]) << k;
    }
    EXPECT_EQ(envvolumetable[31], kFull);
}

// The YM envelope, channel A in envelope mode, mono: each sample shows the level of the step
// reached, 32 per piece, each step half the AY's, so a sawtooth lasts as long as on an AY.
struct YmShapeCase {
    uint8_t shape;
    char pieces[5]; // F falling 31..0, R rising 0..31, L 0, H 31: steps 0-31, 32-63, 64-95, 96-127
};

int YmExpectedLevel(const YmShapeCase& c, uint64_t s) {
    if (s >= 128) s = 64 + (s - 64) % 64;
    const uint32_t k = s % 32;
    switch (c.pieces[s / 32]) {
    case 'F':
        return static_cast<int>(31 - k);
    case 'R':
        return static_cast<int>(k);
    case 'H':
        return 31;
    default:
        return 0;
    }
}

TEST_F(ChipModelTest, YmEnvelopeTakes32StepsPerPieceOverTheAyPeriod) {
    const YmShapeCase cases[] = {{0, "FLLL"},  {4, "RLLL"},  {8, "FFFF"},  {10, "FRFR"},
                                 {11, "FHHH"}, {12, "RRRR"}, {13, "RHHH"}, {14, "RFRF"}};
    constexpr uint8_t kEnvReg = 6;
    for (const YmShapeCase& c : cases) {
        SCOPED_TRACE("shape " + std::to_string(c.shape));
        StartModel(ChipType::Ym, 2000000);
        const uint64_t inc = aychip.envinc, period = uint64_t{kEnvReg} << 8;
        ASSERT_EQ(inc, static_cast<uint32_t>(250000.0 / 44100 * 256.0));
        Write(8, 0x10);
        Write(11, kEnvReg);
        Write(13, c.shape);
        const std::vector<uint16_t> out = Frame();
        ASSERT_GT(PassedPeriods(out.size(), inc, period), 200u);
        for (size_t j = 0; j < out.size(); ++j) {
            const uint64_t step = PassedPeriods(j + 1, inc, period);
            ASSERT_EQ(out[j], ymenvleveltable[YmExpectedLevel(c, step)] / 4) << "sample " << j;
        }
    }
}

// Shape 8 over two seconds at a period of 100: a sawtooth of 256 * 100 / clock s on both chips.
TEST_F(ChipModelTest, YmSawtoothLastsAsLongAsTheAys) {
    for (ChipType type : {ChipType::Ay, ChipType::Ym}) {
        StartModel(type, 1000000);
        Write(8, 0x10);
        Write(11, 100);
        Write(13, 8);
        std::vector<uint16_t> all;
        for (int f = 0; f < 100; ++f) {
            const std::vector<uint16_t> out = Frame();
            all.insert(all.end(), out.begin(), out.end());
        }
        long first = -1, last = -1, restarts = 0;
        size_t levels = 0;
        for (size_t j = 1; j < all.size(); ++j) {
            if (all[j] > all[j - 1]) { // the jump from the lowest level back to the top
                if (first < 0) first = static_cast<long>(j);
                last = static_cast<long>(j);
                ++restarts;
            }
            if (all[j] != all[j - 1]) ++levels;
        }
        ASSERT_GT(restarts, 10);
        const double seconds = static_cast<double>(last - first) / (restarts - 1) / 44100;
        // 16 steps of 8-bit fraction periods on the AY, 32 on the YM, at the truncated
        // increment (0.22 % and 0.09 % below the clock's rate here).
        const double steps = type == ChipType::Ym ? 32 : 16;
        EXPECT_NEAR(seconds, steps * (100 << 8) / aychip.envinc / 44100, 1e-6);
        EXPECT_NEAR(seconds, 256.0 * 100 / 1000000, 256.0 * 100 / 1000000 * 0.003);
        // 16 levels a sweep on the AY, 30 on the YM (its steps 0, 1 and 2 are all silent).
        EXPECT_NEAR(static_cast<double>(levels) / restarts, type == ChipType::Ym ? 30 : 16, 0.2);
    }
}

// A player that learns its chip after the song set-up: the model is taken over, and the noise
// seed, registers and queued events are left as they are.
TEST_F(ChipModelTest, ApplyChipModelChangesTheModelAndNothingElse) {
    StartSong(44100, 0);
    const uint32_t seed = aychip.noiseshift;
    Write(8, 15, 100);
    WriteChipRegister(0, 0x55);
    chipmodel = ChipModel{ChipType::Ym, 2000000};
    ApplyChipModel();
    EXPECT_EQ(aychip.noiseshift, seed);
    EXPECT_EQ(aychip.tone[0].tonereg, 0x55u);
    EXPECT_EQ(eventqueue.count, 1u);
    EXPECT_EQ(aychip.envsteps, static_cast<uint32_t>(kYmEnvSteps));
    EXPECT_EQ(aychip.envinc, static_cast<uint32_t>(250000.0 / 44100 * 256.0));
    EXPECT_EQ(volumetable[8], ymleveltable[8] / 4);
    chipmodel = ChipModel{};
    ApplyChipModel();
    EXPECT_EQ(aychip.envinc, 643u);
    EXPECT_EQ(aychip.envsteps, static_cast<uint32_t>(kEnvSteps));
    EXPECT_EQ(volumetable[8], 1500);
}

} // namespace
