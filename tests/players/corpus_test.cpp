// Real PSG tunes play to their end with no message; a small fixture renders to its golden hash.
#include "player_fixture.h"

#include "engine/chip.h"

#include <algorithm>
#include <filesystem>

namespace {

using CorpusPsg = PlayerTest;

TEST_F(CorpusPsg, EveryTunePlaysToItsEndWithoutAMessage) {
    const std::filesystem::path folder = std::filesystem::path(OVIX_CORPUS_DIR) / "psg";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no corpus at " << folder;
    std::vector<std::filesystem::path> tunes;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".psg") tunes.push_back(entry.path());
    }
    std::sort(tunes.begin(), tunes.end());
    ASSERT_FALSE(tunes.empty());
    songframehooks.observer = nullptr; // counting only: the tunes are long
    for (const auto& tune : tunes) {
        SCOPED_TRACE(tune.string());
        songframehooks.count = 0;
        Play(tune.string());
        EXPECT_TRUE(record_.boxes.empty());
        EXPECT_GT(songframehooks.count, 0u);
        EXPECT_EQ(session.stopflag.load(), 0); // ran to its end
        EXPECT_LT(session.progresspercent.load(), 100u);
        EXPECT_EQ(nowplaying.Get(), tune.string());
        record_.boxes.clear();
    }
}

using GoldenOutput = PlayerTest;

// Tone A rising, then noise and the envelope: catches changes in the PSG reader, the tempo
// and the engine's output alike. On an intended change, take the new value from the failure.
TEST_F(GoldenOutput, SmallPsgRendersItsKnownBytes) {
    const std::vector<uint8_t> stream = {
        0xFF, 0x00, 0x40, 0x01, 0x00, 0x07, 0x3E, 0x08, 0x0F, // tone A, full volume
        0xFF, 0x00, 0x20,                                     // higher
        0xFE, 0x01,                                           // 4 + 1 frames held
        0xFF, 0x06, 0x05, 0x07, 0x36, 0x09, 0x10, 0x0B, 0x00,
        0x0C, 0x02, 0x0D, 0x0A, // noise, envelope on B
        0xFF, 0xFF};
    session.SBRate = 44100;
    session.SBStereo = 1;
    session.SB16Bits = 1;
    session.SBOversample = 1;
    session.maxpacket = 4;
    session.channelmask = 0xC6;
    ResetNoiseSeed();
    Play(WriteFile("golden.psg", PsgFile(stream)));
    ASSERT_EQ(record_.frames.size(), 9u);
    EXPECT_EQ(record_.pcm.size(), 9u * (44100 / 50 + 1) * 2 * 2);
    EXPECT_EQ(Fnv1a(record_.pcm), 0x607f9485d702c733ull)
        << std::hex << "rendered hash: 0x" << Fnv1a(record_.pcm);
}

} // namespace
