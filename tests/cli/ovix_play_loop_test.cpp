// --loop through the whole program: each song N times in a row, a VTX or YM song from its loop
// frame, with no chip reset at the seam; the render plan (--length, --fade) acts on the whole.
#include "tests/cli/child_process.h"
#include "tests/cli/wav_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

const std::string kAssets = std::string(OVIX_SOURCE_DIR) + "/assets/";
const std::string kCorpus = std::string(OVIX_CORPUS_DIR) + "/";

// 8-bit mono at 8000 Hz: 161 bytes a frame, the fastest to render.
constexpr size_t kFrameBytes = 161;
const std::vector<std::string> kSmall = {"-q", "--format", "8bit/mono", "--rate", "8000"};

// The frames of a render of song with extra options (asserting it succeeds).
std::vector<uint8_t> Render(const ScratchDir& dir, const std::string& song,
                            const std::vector<std::string>& extra) {
    std::vector<std::string> args = kSmall;
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"--wav", dir.File("out.wav"), song});
    const ChildResult r = RunOvixPlay(args);
    EXPECT_EQ(r.status, 0) << song << " " << r.err;
    const std::vector<uint8_t> wav = ReadBytes(dir.File("out.wav"));
    const WavInfo info = ParseWav(wav);
    EXPECT_TRUE(info.valid) << song;
    if (!info.valid) return {};
    return std::vector<uint8_t>(wav.begin() + 44, wav.begin() + 44 + info.datasize); // no pad
}

struct LoopCase {
    std::string song;
    uint64_t songframes; // the song's own frames (0: the 1-loop render's, for PSG and AZX)
    uint64_t loopframe;  // where each repeat starts
    uint64_t rate;       // the song's frame rate (Hz)
    uint64_t trailing;   // the frame a VTX or YM render adds after its last song frame
};

// Engine frames of n song frames at rate Hz.
uint64_t EngineFrames(uint64_t n, uint64_t rate) {
    return (n * 50 + rate - 1) / rate;
}

TEST(OvixPlayLoop, EachSongPlaysNTimesFromItsLoopFrame) {
    const LoopCase cases[] = {
        {kAssets + "demo.psg", 0, 0, 50, 0},
        {kAssets + "demo.azx", 0, 0, 50, 0},
        {kAssets + "demo.vtx", 2314, 0, 50, 1},
        {kCorpus + "vtx/libayemu_dizzy3.vtx", 0, 1, 50, 1},               // loop frame 1
        {kCorpus + "ym/jukebox_batman2-1.ym", 2892, 10, 50, 1},           // YM3b: loop frame 10
        {kCorpus + "ym/jukebox_catch23.ym", 1809, 1, 50, 1},              // YM5, loop frame 1
        {kCorpus + "ym/jukebox_Ultima7Loader100hz.ym", 13056, 0, 100, 1}, // 100 Hz
    };
    ScratchDir dir;
    for (const LoopCase& c : cases) {
        if (!std::filesystem::exists(c.song)) {
            std::printf("skipped (no corpus): %s\n", c.song.c_str());
            continue;
        }
        const std::vector<uint8_t> once = Render(dir, c.song, {});
        const std::vector<uint8_t> thrice = Render(dir, c.song, {"--loop", "3"});
        const uint64_t frames1 = once.size() / kFrameBytes;
        uint64_t songframes = c.songframes;
        if (songframes == 0 && c.rate == 50) songframes = frames1 - c.trailing;
        ASSERT_EQ(frames1, EngineFrames(songframes, c.rate) + c.trailing) << c.song;
        const uint64_t looped = songframes + 2 * (songframes - c.loopframe);
        EXPECT_EQ(thrice.size(), (EngineFrames(looped, c.rate) + c.trailing) * kFrameBytes)
            << c.song;
        // The first pass is the song as it always plays (its trailing frame aside).
        const size_t first = (frames1 - c.trailing) * kFrameBytes;
        ASSERT_GE(thrice.size(), first);
        EXPECT_TRUE(
            std::equal(once.begin(), once.begin() + static_cast<ptrdiff_t>(first), thrice.begin()))
            << c.song;
    }
}

// The seam is seamless: --loop 2 of a PSG is byte for byte the song whose data is there twice
// (the noise register, the envelope and the smoothing run on; nothing is reset).
TEST(OvixPlayLoop, TheSeamIsTheSongsOwnContinuation) {
    ScratchDir dir;
    const std::vector<uint8_t> psg = ReadBytes(kAssets + "demo.psg");
    ASSERT_GT(psg.size(), 16u);
    ASSERT_EQ(psg[16], 0xFF); // the data opens with a frame marker, so it joins cleanly
    std::vector<uint8_t> twice = psg;
    twice.insert(twice.end(), psg.begin() + 16, psg.end());
    ASSERT_TRUE(WriteBytes(dir.File("twice.psg"), std::string(twice.begin(), twice.end())));
    for (const char* speed : {"1.0", "0.5"}) {
        const std::vector<uint8_t> looped =
            Render(dir, kAssets + "demo.psg", {"--speed", speed, "--loop", "2"});
        EXPECT_EQ(looped, Render(dir, dir.File("twice.psg"), {"--speed", speed})) << speed;
    }
}

// --length and --fade act on what the loops render: the plan is applied after them.
TEST(OvixPlayLoop, LengthAndFadeApplyToTheLoopedRender) {
    ScratchDir dir;
    const std::string song = kAssets + "demo.psg"; // 2314 frames
    const std::vector<uint8_t> looped = Render(dir, song, {"--loop", "3"});
    ASSERT_EQ(looped.size(), 3 * 2314 * kFrameBytes);
    const std::vector<uint8_t> cut = Render(dir, song, {"--loop", "3", "--length", "1:40"});
    ASSERT_EQ(cut.size(), 5000 * kFrameBytes);
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), looped.begin()));
    const std::vector<uint8_t> faded = Render(dir, song, {"--loop", "2", "--fade", "2"});
    ASSERT_EQ(faded.size(), 2 * 2314 * kFrameBytes);
    const size_t kept = (2 * 2314 - 100) * kFrameBytes;
    EXPECT_TRUE(
        std::equal(faded.begin(), faded.begin() + static_cast<ptrdiff_t>(kept), looped.begin()));
    EXPECT_EQ(faded.back(), 0) << "ends at silence";
}

TEST(OvixPlayLoop, BadCountsAreUsageErrors) {
    for (const char* n : {"0", "101", "-1", "2x", ""}) {
        const ChildResult r = RunOvixPlay({"--loop", n, "--wav", "x.wav", kAssets + "demo.psg"});
        EXPECT_EQ(r.status, 2) << n << " " << r.err;
        EXPECT_FALSE(std::filesystem::exists("x.wav"));
    }
}

} // namespace
