// The hq render mode through RenderFrame in capture mode: silence and steady levels end at 0,
// a tone above the output's Nyquist frequency is gone, an in-band tone keeps its level, the
// channel mask pans and mutes as in the default mode, events keep their place in time, and the
// mode is the one the song started with.
#include "engine/capture.h"
#include "engine/chip.h"
#include "engine/render.h"
#include "engine/render_hq.h"
#include "engine/session.h"
#include "engine/waveout.h"
#include "platform/msgbox/recording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class HqTest : public ::testing::Test {
  protected:
    void Open(int32_t stereo = 0, uint32_t mask = 0x80, int32_t bits16 = 1,
              int32_t quality = kQualityHq) {
        session.SBStereo = stereo;
        session.SB16Bits = bits16;
        session.SBRate = 44100;
        session.SBOversample = 1;
        session.maxpacket = 4;
        session.channelmask = mask;
        session.quality = quality;
        session.framesink = &sink;
        SetupSession();
        ResetChip();
        OpenWaveOutput();
    }
    void TearDown() override {
        session.stopflag = 1;
        WaitWaveOutputEnd();
        session.stopflag = 0;
        FreeSession();
        session.framesink = nullptr;
        session.quality = kQualityDefault;
    }
    // Channel A with its tone alone (period 0: no tone, a steady level) at a volume.
    static void ToneA(uint16_t period, uint8_t volume = 15) {
        AppendEvent(7, period == 0 ? 0x3F : 0x3E, 0);
        AppendEvent(8, volume, 0);
        AppendEvent(0, static_cast<uint8_t>(period & 0xFF), 0);
        AppendEvent(1, static_cast<uint8_t>(period >> 8), 0);
    }
    static void Frames(int n) {
        for (int f = 0; f < n; ++f)
            RenderFrame();
    }
    // 16-bit samples of one channel from the sink.
    std::vector<int32_t> Samples(int channel = 0) const {
        std::vector<int32_t> s;
        const size_t step = 2 * static_cast<size_t>(session.channelcount);
        for (size_t at = 2 * static_cast<size_t>(channel); at + 1 < sink.bytes.size(); at += step)
            s.push_back(static_cast<int16_t>(sink.bytes[at] | sink.bytes[at + 1] << 8));
        return s;
    }
    RecordingBoxPresenter boxes;
    MemoryFrameSink sink;
};

int32_t MaxAbs(const std::vector<int32_t>& s, size_t from, size_t to) {
    int32_t m = 0;
    for (size_t k = from; k < to && k < s.size(); ++k)
        m = std::max(m, std::abs(s[k]));
    return m;
}

TEST_F(HqTest, SilenceIsZeroInEveryFormat) {
    for (int32_t bits16 : {1, 0}) {
        sink.bytes.clear();
        Open(1, 0xC6, bits16);
        Frames(3);
        ASSERT_EQ(sink.bytes.size(), 3u * 883 * 2 * (bits16 ? 2 : 1));
        for (uint8_t b : sink.bytes)
            ASSERT_EQ(b, bits16 ? 0x00 : 0x80); // 0, as signed 16-bit or unsigned 8-bit
        TearDown();
    }
}

// A steady level jumps in (band-limited) and then falls back to 0 through the 5 Hz high-pass:
// to e^-1 in about 32 ms, to nothing within a second.
TEST_F(HqTest, SteadyLevelDecaysToZero) {
    Open();
    ToneA(0);
    Frames(60);
    const std::vector<int32_t> s = Samples();
    EXPECT_NEAR(MaxAbs(s, 0, 2000), 16383, 16383 * 0.1); // the step, with its ripple
    const double tau = 44100 / (2 * M_PI * 5);           // samples
    EXPECT_NEAR(s[kHqDelay + static_cast<size_t>(tau)], 16383 / M_E, 16383 * 0.02);
    EXPECT_EQ(MaxAbs(s, 44100, s.size()), 0);
}

// Period 4: a 27.7 kHz square. In hq nothing of it is left once the high-pass has settled; in
// the default mode it folds back at full strength.
TEST_F(HqTest, ToneAboveNyquistIsGoneButFoldsBackInTheDefaultMode) {
    Open();
    ToneA(4);
    Frames(60);
    const std::vector<int32_t> hq = Samples();
    EXPECT_LE(MaxAbs(hq, 22050, hq.size()), 1);
    TearDown();
    sink.bytes.clear();
    Open(0, 0x80, 1, kQualityDefault);
    ToneA(4);
    Frames(10);
    const std::vector<int32_t> def = Samples();
    int32_t lo = 99999, hi = -99999;
    for (size_t k = 883; k < def.size(); ++k) {
        lo = std::min(lo, def[k]);
        hi = std::max(hi, def[k]);
    }
    EXPECT_GT(hi - lo, 8000);
}

// Periods 100 (1108 Hz) and 7 (15.8 kHz, near the top of the pass band): the fundamental keeps
// the square's 4 / pi * 16383 / 2, to 0.1 dB (the square's edges are exact, so any change is
// the low-pass's).
TEST_F(HqTest, InBandToneKeepsItsLevel) {
    for (uint16_t period : {100, 7}) {
        SCOPED_TRACE(period);
        sink.bytes.clear();
        Open();
        ToneA(period);
        Frames(60);
        const std::vector<int32_t> s = Samples();
        const double f = 44100.0 / (2 * period / (329426.0 / 65536)); // 2 * period ticks
        double re = 0, im = 0;
        const size_t from = 22050, n = 22050;
        for (size_t k = from; k < from + n; ++k) {
            re += s[k] * std::cos(2 * M_PI * f * static_cast<double>(k) / 44100);
            im += s[k] * std::sin(2 * M_PI * f * static_cast<double>(k) / 44100);
        }
        const double amplitude = 2 * std::hypot(re, im) / static_cast<double>(n);
        EXPECT_NEAR(20 * std::log10(amplitude / (4 / M_PI * 16383 / 2)), 0.0, 0.1);
        TearDown();
    }
}

struct PanCase {
    uint32_t mask;
    double left, right; // share of the level on each side
};

TEST_F(HqTest, ChannelMaskPansAndMutesAsInTheDefaultMode) {
    const PanCase cases[] = {
        {0x80, 1, 0}, {0x08, 0, 1}, {0x88, 0.67, 0.67}, {0x00, 0, 0}, {0x40, 0, 0}};
    for (const PanCase& c : cases) {
        SCOPED_TRACE(c.mask);
        sink.bytes.clear();
        Open(1, c.mask);
        ToneA(0);
        Frames(2);
        EXPECT_NEAR(MaxAbs(Samples(0), 0, 1766), 16383 * c.left, 16383 * 0.1 + 1);
        EXPECT_NEAR(MaxAbs(Samples(1), 0, 1766), 16383 * c.right, 16383 * 0.1 + 1);
        TearDown();
    }
}

// A level switched on at tick 35840 (half the frame) steps at frame time 441.5 samples, which
// output sample 440.5 stands for (sample j ends at time j + 1): kHqDelay later, the step
// response's middle falls between samples 440 and 441 of the frame (the step itself waits for
// the next tone tick, up to a fifth of a sample).
TEST_F(HqTest, EventsKeepTheirTime) {
    Open();
    Frames(1);
    AppendEvent(7, 0x3F, 0);
    AppendEvent(8, 15, kFrameTicks / 2);
    Frames(1);
    const std::vector<int32_t> s = Samples();
    const size_t at = 883 + 440 + static_cast<size_t>(kHqDelay);
    EXPECT_LT(MaxAbs(s, 0, at - 30), 50);
    EXPECT_LT(s[at], 16383 / 2);
    EXPECT_GT(s[at + 1], 16383 / 2);
    EXPECT_NEAR(s[at + 30], 16383, 16383 * 0.1);
}

// The mode is taken at the song's ResetChip: a change while the song plays waits for the next.
TEST_F(HqTest, ModeIsTheOneTheSongStartedWith) {
    Open(0, 0x80, 1, kQualityDefault);
    session.quality = kQualityHq;
    Frames(1);
    EXPECT_FALSE(HqActive());
    for (size_t k = 0; k < 883; ++k) // the default mode's silence, -32768
        ASSERT_EQ(Samples()[k], -32768) << k;
}

} // namespace
