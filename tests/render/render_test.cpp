// The frame renderer in capture mode: averaging, smoothing, PCM conversion, the packet count.
#include "engine/capture.h"
#include "engine/chip.h"
#include "engine/render.h"
#include "engine/session.h"
#include "engine/waveout.h"
#include "platform/msgbox/recording.h"

#include <gtest/gtest.h>

namespace {

struct Format {
    int32_t stereo, bits16, rate;
};

class RenderTest : public ::testing::Test {
  protected:
    void Open(Format f = {1, 1, 44100}, int32_t maxpacket = 32, uint32_t mask = 0x80) {
        session.SBStereo = f.stereo;
        session.SB16Bits = f.bits16;
        session.SBRate = f.rate;
        session.SBOversample = 1;
        session.maxpacket = maxpacket;
        session.channelmask = mask;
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
    }
    // Channel A alone, tone and noise off: a constant level of volumetable[volume].
    static void ConstantA(uint8_t volume) {
        AppendEvent(7, 0x3F, 0);
        AppendEvent(8, volume, 0);
    }
    // 16-bit sample i (channel c) of frame n, back as the renderer's unsigned level.
    int32_t Level(size_t frame, int32_t i, int32_t c = 0) const {
        const size_t framebytes = static_cast<size_t>(session.framewords) * 2;
        const size_t at =
            frame * framebytes + 2 * static_cast<size_t>(i * session.channelcount + c);
        const int16_t s = static_cast<int16_t>(sink.bytes[at] | sink.bytes[at + 1] << 8);
        return s + 32768;
    }
    RecordingBoxPresenter boxes;
    MemoryFrameSink sink;
};

TEST_F(RenderTest, SmoothsAgainstLastSampleOfPreviousFrame) {
    Open();
    ConstantA(9); // level 2048 on the left
    RenderFrame();
    session.lastleft = 1000;
    RenderFrame();
    EXPECT_EQ(Level(1, 0), 2048); // sample 0 is the chip's own
    EXPECT_EQ(Level(1, 1), 1786); // (1000 + 3 * 2048) / 4
    EXPECT_EQ(Level(1, 2), 1982); // against 1786
    EXPECT_EQ(Level(1, 1, 1), 0); // right: silent and unchanged
}

// The right word is smoothed against lastright by the same rule, independently of the left:
// channel C alone on the right (mask 0x02), A alone on the left at another level.
TEST_F(RenderTest, SmoothsTheRightChannelAgainstItsOwnLastSample) {
    Open({1, 1, 44100}, 32, 0x82);
    ConstantA(9);          // 2048 on the left
    AppendEvent(10, 7, 0); // 1023 on the right
    RenderFrame();
    EXPECT_EQ(Level(0, 1, 1), 1023); // no previous sample yet
    EXPECT_EQ(session.lastright, 1023);
    session.lastleft = 1000;
    session.lastright = 3000;
    AppendEvent(10, 11, 0); // 4096 on the right from sample 0 of the next frame
    RenderFrame();
    EXPECT_EQ(Level(1, 0, 1), 4096);    // sample 0 is the chip's own
    EXPECT_EQ(Level(1, 1, 1), 3822);    // (3000 + 3 * 4096) / 4
    EXPECT_EQ(Level(1, 2, 1), 4027);    // (3822 + 3 * 4096) / 4 = 4027.5
    EXPECT_EQ(Level(1, 1, 0), 1786);    // left: (1000 + 3 * 2048) / 4, its own history
    EXPECT_EQ(session.lastright, 4095); // (4095 + 3 * 4096) / 4 stays 4095: truncated
}

TEST_F(RenderTest, FirstFrameAfterOpenOutputsSampleOneUnsmoothed) {
    Open();
    EXPECT_EQ(session.lastleft, kNoSample);
    ConstantA(9);
    RenderFrame();
    EXPECT_EQ(Level(0, 1), 2048);
    EXPECT_EQ(session.lastleft, 2048);
    EXPECT_EQ(session.lastright, 0);
}

TEST_F(RenderTest, SampleZeroIsNeitherSmoothedNorUsedAsPrevious) {
    Open();
    ConstantA(9);
    RenderFrame();
    AppendEvent(8, 0, 0); // silence from the first sample of the next frame
    RenderFrame();
    EXPECT_EQ(Level(1, 0), 0);
    EXPECT_EQ(Level(1, 1), 512); // (2048 + 3 * 0) / 4: against the frame before, not sample 0
}

class SilenceTest : public RenderTest, public ::testing::WithParamInterface<Format> {};

TEST_P(SilenceTest, SilenceIsLowestLevelInEveryFormat) {
    const Format f = GetParam();
    Open(f);
    RenderFrame();
    const size_t samples = static_cast<size_t>(f.rate / 50 + 1) * (f.stereo ? 2 : 1);
    ASSERT_EQ(sink.bytes.size(), samples * (f.bits16 ? 2 : 1));
    for (size_t i = 0; i < samples; ++i) {
        if (f.bits16) {
            ASSERT_EQ(sink.bytes[2 * i], 0x00) << i; // -32768 little-endian
            ASSERT_EQ(sink.bytes[2 * i + 1], 0x80) << i;
        } else {
            ASSERT_EQ(sink.bytes[i], 0) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SilenceTest,
                         ::testing::Values(Format{1, 1, 44100}, Format{0, 1, 44100},
                                           Format{1, 0, 22050}, Format{0, 0, 22050},
                                           Format{1, 1, 45454}));

TEST_F(RenderTest, EightBitStereoInterleavesLeftThenRight) {
    Open({1, 0, 22050});
    ConstantA(15); // 16383 on the left: high byte 63
    RenderFrame();
    ASSERT_EQ(sink.bytes.size(), 442u * 2);
    for (size_t k = 0; k < 442; ++k) {
        ASSERT_EQ(sink.bytes[2 * k], 63) << k;
        ASSERT_EQ(sink.bytes[2 * k + 1], 0) << k;
    }
}

TEST_F(RenderTest, SixteenBitFullChannelIsMinus16385) {
    Open({0, 1, 44100}, 32, 0x88); // mono: A in the mix
    ConstantA(15);
    RenderFrame();
    const int16_t s = static_cast<int16_t>(sink.bytes[2] | sink.bytes[3] << 8);
    EXPECT_EQ(s, -16385);
}

TEST_F(RenderTest, EveryCallEmptiesTheQueueWhateverTheStamps) {
    Open();
    for (uint32_t stamp : {0u, 71679u, 71680u, 0xFFFFFFFFu}) {
        AppendEvent(8, 15, stamp);
        AppendEvent(16, 1, 0);
        RenderFrame();
        EXPECT_EQ(eventqueue.count, 0u) << stamp;
    }
}

TEST_F(RenderTest, PacketCompletesOnEveryMaxpacketthCall) {
    Open({1, 1, 44100}, 32);
    for (int call = 1; call <= 64; ++call) {
        RenderFrame(); // capture: never waits
        EXPECT_EQ(session.startedflag.load(), call >= 32 ? 1 : 0) << call;
        EXPECT_EQ(session.readyflag.load(), call >= 32 ? 1 : 0) << call;
        EXPECT_EQ(session.framesleft.load(), 32 - call % 32) << call;
    }
    EXPECT_EQ(sink.frames, 64u);
    EXPECT_EQ(session.buffersize.load(), 113024);
}

TEST_F(RenderTest, CaptureSetsPerSongStateAtEveryOpen) {
    Open();
    ConstantA(9);
    for (int i = 0; i < 40; ++i)
        RenderFrame();
    session.stopflag = 1;
    WaitWaveOutputEnd();
    OpenWaveOutput();
    EXPECT_EQ(session.lastleft, kNoSample);
    EXPECT_EQ(session.lastright, kNoSample);
    EXPECT_EQ(session.framesleft.load(), 32);
    EXPECT_EQ(session.startedflag.load(), 0);
    EXPECT_EQ(session.orderflag.load(), 1);
    EXPECT_EQ(session.stopflag.load(), 0);
    EXPECT_EQ(session.playingflag.load(), 1);
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace
