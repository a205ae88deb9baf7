// The mixer and channelmask: which channel sounds where, at which level. With tone and noise
// switched off (register 7 as after reset) a channel outputs its level at every sample.
#include "chip_fixture.h"

namespace {

constexpr uint16_t kVol7 = 1023; // volumetable[7]

struct PlaceCase {
    uint32_t mask;
    uint8_t volume[3];    // A, B, C
    uint16_t left, right; // stereo words at every sample
    uint16_t mono;
};

const PlaceCase kPlaceCases[] = {
    {0xC6, {15, 0, 0}, kFull, 0, kFull},           // A left only, at full level
    {0xC6, {0, 15, 0}, kCentred, kCentred, kFull}, // B centred: 67 % each side
    {0xC6, {0, 0, 15}, 0, kFull, kFull},           // C right only
    {0xC6, {15, 15, 15}, kFull + kCentred, kCentred + kFull, 3 * kFull},
    {0xEE, {15, 15, 15}, 3 * kCentred, 3 * kCentred, 3 * kFull},
    {0xE0, {15, 15, 15}, 3 * kFull, 0, 3 * kFull}, // 49149: still a word
    {0x0E, {15, 15, 15}, 0, 3 * kFull, 3 * kFull},
    {0x80, {15, 0, 0}, kFull, 0, kFull},
    {0x88, {15, 0, 0}, kCentred, kCentred, kFull},
    {0x08, {15, 0, 0}, 0, kFull, kFull},
    {0x44, {0, 7, 0}, 685, 685, kVol7}, // 67 * 1023 / 100 = 685.41
    {0x77, {15, 0, 0}, 0, 0, 0},        // none of A's bits
    {0x11, {15, 15, 15}, 0, 0, 0},      // 0x10 and 0x01 mean nothing
    {0x00, {15, 15, 15}, 0, 0, 0},      // every channel switched off
    {0xFF, {0, 0, 0}, 0, 0, 0},         // volume 0 is silence
};

TEST_F(ChipTest, ChannelMaskPlacesEachChannel) {
    for (int32_t stereo : {1, 0}) {
        for (const PlaceCase& c : kPlaceCases) {
            StartSong(44100, stereo);
            session.channelmask = c.mask;
            for (uint8_t ch = 0; ch < 3; ++ch)
                Write(8 + ch, c.volume[ch]);
            const std::vector<uint16_t> out = Frame();
            ASSERT_EQ(out.size(), stereo == 1 ? 2u * 883u : 883u);
            for (size_t j = 0; j < 883; ++j) {
                if (stereo == 1) {
                    ASSERT_EQ(out[2 * j], c.left) << "mask " << c.mask << " sample " << j;
                    ASSERT_EQ(out[2 * j + 1], c.right) << "mask " << c.mask << " sample " << j;
                } else {
                    ASSERT_EQ(out[j], c.mono) << "mask " << c.mask << " sample " << j;
                }
            }
        }
    }
}

TEST_F(ChipTest, SilentBeforeAnyWrite) {
    session.channelmask = 0xEE;
    for (uint16_t w : Frame())
        ASSERT_EQ(w, 0);
}

// A channel in envelope mode takes the envelope's level even when its volume is 0; the
// envelope before any period write stays at step 0 of shape 0, level 15.
TEST_F(ChipTest, EnvelopeModeIgnoresTheFixedVolume) {
    Write(8, 0x10);
    const std::vector<uint16_t> out = Frame();
    EXPECT_EQ(out[0], kFull);
    EXPECT_EQ(out[2 * 882], kFull);
}

TEST_F(ChipTest, ToneAndNoiseGateTheChannelTogether) {
    // Tone and noise of A on: A sounds only where both the square wave and the noise are 1.
    Write(7, 0x36);
    Write(8, 15);
    Write(0, 3);
    Write(6, 2);
    const std::vector<uint16_t> out = Frame();
    uint32_t shift = 16838;
    uint64_t shifts = 0;
    for (uint64_t j = 0; j < 883; ++j) {
        const uint64_t toggles = PassedPeriods(j + 1, 329426, 3u << 16);
        for (uint64_t want = PassedPeriods(j + 1, 164713, 2u << 16); shifts < want; ++shifts)
            shift = (shift >> 1) | ((((shift >> 16) ^ (shift >> 2)) & 1u) << 16);
        const bool noise = shifts > 0 && (shift & 1u) != 0;
        const uint16_t expected = (toggles & 1) != 0 && noise ? kFull : 0;
        ASSERT_EQ(out[2 * j], expected) << j;
    }
}

} // namespace
