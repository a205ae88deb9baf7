// The direct PCM path against the long way (the chip's words, then ConvertChipFrame): the same
// bytes, chip state and smoothing state, frame after frame of random register writes, in every
// output format, at rates from 8 kHz to 96 kHz, under several channel masks.
#include "engine/chip.h"
#include "engine/render.h"
#include "engine/render_pcm.h"
#include "engine/session.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Case {
    int32_t stereo, bits16, rate;
    uint32_t mask;
};

// A frame of writes as a tune makes them: periods short and long, mixer, volumes with and
// without the envelope, envelope shapes (each restarts it), at stamps through the frame, in
// order or not.
void RandomFrame(std::mt19937& rng) {
    std::uniform_int_distribution<int> count(0, 12), reg(0, 13), byte(0, 255);
    std::uniform_int_distribution<uint32_t> stamp(0, kFrameTicks + 100);
    std::vector<uint32_t> stamps(static_cast<size_t>(count(rng)));
    for (uint32_t& s : stamps)
        s = rng() % 4 == 0 ? 0 : stamp(rng);
    if (rng() % 3 != 0) std::sort(stamps.begin(), stamps.end()); // else stamps that go back
    for (uint32_t s : stamps) {
        const int r = reg(rng);
        int v = byte(rng);
        if (r == 1 || r == 3 || r == 5) v &= rng() % 2 ? 0x0F : 0x00; // coarse tone: often 0
        if (r >= 8 && r <= 10) v &= rng() % 3 == 0 ? 0x1F : 0x0F;     // the envelope now and then
        if (r == 12) v &= 0x03;                                       // short envelope periods
        AppendEvent(static_cast<uint8_t>(r), static_cast<uint8_t>(v), s);
    }
}

class RenderPcmTest : public ::testing::TestWithParam<Case> {
  protected:
    void TearDown() override { FreeSession(); }
};

TEST_P(RenderPcmTest, SameBytesAndStateAsTheChipWordsConverted) {
    const Case c = GetParam();
    session.SBStereo = c.stereo;
    session.SB16Bits = c.bits16;
    session.SBRate = c.rate;
    session.SBOversample = 1;
    session.channelmask = c.mask;
    SetupSession();
    ResetChip();
    session.lastleft = session.lastright = kNoSample; // as an opened output starts
    std::mt19937 rng(c.rate + c.mask);
    const size_t bytes = static_cast<size_t>(session.framewords) * (c.bits16 ? 2 : 1);
    for (int frame = 0; frame < 300; ++frame) {
        RandomFrame(rng);
        const AyChip before = aychip;
        const int32_t left = session.lastleft, right = session.lastright;
        session.framebytes.assign(session.framebytes.size(), 0xA5);
        ASSERT_TRUE(RenderChipPcm());
        const std::vector<uint8_t> direct(session.framebytes.begin(),
                                          session.framebytes.begin() + bytes);
        const AyChip after = aychip;
        const int32_t directleft = session.lastleft, directright = session.lastright;

        aychip = before;
        session.lastleft = left;
        session.lastright = right;
        c.stereo ? RenderChipStereo() : RenderChipMono();
        ConvertChipFrame();
        const std::vector<uint8_t> longway(session.framebytes.begin(),
                                           session.framebytes.begin() + bytes);
        ASSERT_EQ(direct, longway) << "frame " << frame;
        ASSERT_TRUE(aychip == after) << "frame " << frame;
        ASSERT_EQ(directleft, session.lastleft) << "frame " << frame;
        ASSERT_EQ(directright, session.lastright) << "frame " << frame;
        ClearEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RenderPcmTest,
                         ::testing::Values(Case{1, 1, 44100, 0xC6}, Case{0, 1, 44100, 0xC6},
                                           Case{1, 0, 22050, 0xEE}, Case{0, 0, 22050, 0x80},
                                           Case{1, 1, 8000, 0x82}, Case{1, 1, 96000, 0xE6},
                                           Case{0, 1, 45454, 0x00}, Case{1, 0, 48000, 0x44}));

// The frames it does not take are left to the long way, untouched.
TEST(RenderPcm, RefusesWhatItCannotRender) {
    session.SBStereo = 1;
    session.SB16Bits = 1;
    session.SBRate = 44100;
    session.SBOversample = 1;
    SetupSession();
    session.SBOversample = 4; // oversampled frames average first
    EXPECT_FALSE(RenderChipPcm());
    session.SBOversample = 1;
    session.SBStereo = 0; // a layout changed after the set-up
    EXPECT_FALSE(RenderChipPcm());
    session.SBStereo = 1;
    EXPECT_TRUE(RenderChipPcm());
    FreeSession();
    EXPECT_FALSE(RenderChipPcm()); // no buffers
}

} // namespace
