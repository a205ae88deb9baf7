// The bundled demo tune: the committed assets/demo.* are what the generator writes, and the
// tune is music of the promised kind (length, all three tones, noise, envelope).
#include "lzh/lzh.h"
#include "tools/demotune/formats.h"
#include "tools/demotune/tune.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadAsset(const char* name) {
    const std::string path = std::string(OVIX_SOURCE_DIR) + "/assets/" + name;
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return bytes;
    uint8_t buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

// After a change to the score, regenerate the committed files:
//   cmake --build build --target ovix-demotune && build/tools/ovix-demotune assets
TEST(DemoTune, CommittedFilesAreWhatTheGeneratorWrites) {
    const std::vector<DemoFrame> frames = ComposeDemoTune();
    EXPECT_EQ(ReadAsset("demo.psg"), WritePsg(frames));
    EXPECT_EQ(ReadAsset("demo.azx"), WriteAzx(frames, DemoInfo()));
    EXPECT_EQ(ReadAsset("demo.vtx"), WriteVtx(frames, DemoInfo()));
}

TEST(DemoTune, LastsBetweenHalfAMinuteAndNinetySeconds) {
    const size_t frames = ComposeDemoTune().size();
    EXPECT_GE(frames, 30u * 50);
    EXPECT_LE(frames, 90u * 50);
}

TEST(DemoTune, UsesEveryToneNoiseAndTheEnvelope) {
    bool tone[3] = {}, noise = false, envelope = false, restart = false;
    for (const DemoFrame& f : ComposeDemoTune()) {
        for (int c = 0; c < 3; ++c) {
            const bool audible = (f.regs[8 + c] & 0x1F) != 0;
            if (audible && (f.regs[7] & (1 << c)) == 0) tone[c] = true;
            if (audible && (f.regs[7] & (8 << c)) == 0) noise = true;
            if ((f.regs[8 + c] & 0x10) != 0) envelope = true;
        }
        restart = restart || f.envrestart;
    }
    EXPECT_TRUE(tone[0] && tone[1] && tone[2]);
    EXPECT_TRUE(noise);
    EXPECT_TRUE(envelope);
    EXPECT_TRUE(restart);
}

TEST(DemoTune, EndsInSilence) {
    const DemoFrame last = ComposeDemoTune().back();
    EXPECT_EQ(last.regs[8] | last.regs[9] | last.regs[10], 0);
}

TEST(DemoTune, TonePeriodsFollowTheChipClock) {
    EXPECT_EQ(TonePeriod(69), 252);  // A4: 1773400 / (16 * 440) = 251.9
    EXPECT_EQ(TonePeriod(28), 2690); // E1, the lowest in the table
    EXPECT_EQ(TonePeriod(96), 53);
    EXPECT_EQ(TonePeriod(98), 47); // D7, the highest: the envelope period of the bass's D2
    EXPECT_EQ(TonePeriod(27), 0);
    EXPECT_EQ(TonePeriod(99), 0);
}

// A period of 0 would make the bass a 7 kHz whine over a frozen tone (once in bar 15).
TEST(DemoTune, EveryEnvelopeBassNoteHasItsPeriods) {
    const std::vector<DemoFrame> frames = ComposeDemoTune();
    for (size_t t = 0; t < frames.size(); ++t) {
        const uint8_t* r = frames[t].regs;
        if ((r[10] & 0x10) == 0) continue;
        EXPECT_NE(r[11] | r[12] << 8, 0) << "frame " << t;
        EXPECT_NE(r[4] | r[5] << 8, 0) << "frame " << t;
    }
}

TEST(DemoTune, VtxDataUnpacksToTheRegisterFrames) {
    const std::vector<DemoFrame> frames = ComposeDemoTune();
    const std::vector<uint8_t> vtx = WriteVtx(frames, DemoInfo());
    ASSERT_GT(vtx.size(), 16u);
    ASSERT_EQ(vtx[0], 'a');
    ASSERT_EQ(vtx[1], 'y');
    const uint32_t size =
        vtx[12] | vtx[13] << 8 | vtx[14] << 16 | static_cast<uint32_t>(vtx[15]) << 24;
    ASSERT_EQ(size, 14 * frames.size());
    size_t at = 16;
    for (int text = 0; text < 5; ++text) {
        while (at < vtx.size() && vtx[at] != 0)
            ++at;
        ++at;
    }
    ASSERT_LT(at, vtx.size());
    std::vector<uint8_t> data(size);
    ASSERT_EQ(
        lzh_unpack(vtx.data() + at, static_cast<uint32_t>(vtx.size() - at), size, data.data()),
        LZH_UNPACK_OK);
    const size_t n = frames.size();
    for (size_t f = 0; f < n; ++f)
        for (size_t r = 0; r < 13; ++r)
            ASSERT_EQ(data[r * n + f], frames[f].regs[r]) << "frame " << f << " register " << r;
    EXPECT_EQ(data[13 * n], 8);       // the first bass note starts the envelope
    EXPECT_EQ(data[13 * n + 1], 255); // and lets it run on
}

TEST(DemoTune, PsgStreamStartsWithItsSignatureAndAFrame) {
    const std::vector<uint8_t> psg = WritePsg(ComposeDemoTune());
    ASSERT_GT(psg.size(), 17u);
    EXPECT_EQ(std::string(psg.begin(), psg.begin() + 3), "PSG");
    EXPECT_EQ(psg[16], 0xFF);
}

} // namespace
