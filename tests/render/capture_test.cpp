// WAV export: the header, the frames byte for byte, the pad byte of an odd data chunk.
#include "engine/capture.h"
#include "engine/chip.h"
#include "engine/render.h"
#include "engine/session.h"
#include "engine/waveout.h"
#include "tests/support/test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Checks WAV output on its bytes: header fields first, then files against the same song caught in
// memory. RenderSong sets up the global session, queues events frame by frame and lets the engine
// pass its output to the given FrameSink. Because the session is global, it is freed and its sink
// detached after each run. U32 and U16 read little-endian fields, which must lie wholly inside the
// vector.
uint32_t U32(const std::vector<uint8_t>& v, size_t at) {
    return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | static_cast<uint32_t>(v[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& v, size_t at) {
    return static_cast<uint16_t>(v[at] | v[at + 1] << 8);
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Renders frames frames of a busy tune (changing volumes, a tone) into sink.
void RenderSong(FrameSink& sink, int frames) {
    session.SBStereo = 0;
    session.SB16Bits = 0;
    session.SBRate = 44100; // 883 bytes a frame: odd
    session.SBOversample = 1;
    session.maxpacket = 4;
    session.channelmask = 0xC6;
    session.framesink = &sink;
    SetupSession();
    // Noise and chip start from the same state each time; without that, two runs could not be
    // compared byte for byte.
    ResetNoiseSeed();
    ResetChip();
    OpenWaveOutput();
    for (int f = 0; f < frames; ++f) {
        AppendEvent(0, static_cast<uint8_t>(40 + f), 0);
        AppendEvent(7, 0x3E, 0);
        AppendEvent(8, static_cast<uint8_t>(f % 16), 0);
        RenderFrame();
    }
    // The flag is raised before the wait and cleared after it, so that the next run does not start
    // out stopped.
    session.stopflag = 1;
    WaitWaveOutputEnd();
    session.stopflag = 0;
    FreeSession();
    // The sink belongs to the caller and may be gone after the return.
    session.framesink = nullptr;
}

TEST(WavHeader, FieldsAndOddLengthPad) {
    const std::vector<uint8_t> h = MakeWavHeader(22050, 1, 8, 883);
    ASSERT_EQ(h.size(), 44u);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
    // The size leaves out the first 8 bytes of the file: 44 - 8 = 36 of header, 883 of data and 1
    // of padding make 920.
    EXPECT_EQ(U32(h, 4), 36u + 883 + 1); // the pad byte counts here
    EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(U32(h, 16), 16u);
    EXPECT_EQ(U16(h, 20), 1);
    EXPECT_EQ(U16(h, 22), 1);
    EXPECT_EQ(U32(h, 24), 22050u);
    EXPECT_EQ(U32(h, 28), 22050u);
    EXPECT_EQ(U16(h, 32), 1);
    EXPECT_EQ(U16(h, 34), 8);
    EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 40), "data");
    EXPECT_EQ(U32(h, 40), 883u); // and not here
    // Bytes a second: 44100 samples, 2 channels, 2 bytes each.
    EXPECT_EQ(U32(MakeWavHeader(44100, 2, 16, 3532), 28), 176400u);
}

TEST(WavCapture, FileHoldsExactlyEveryFrameThenPad) {
    MemoryFrameSink memory;
    RenderSong(memory, 7);
    ASSERT_EQ(memory.bytes.size(), 7u * 883);

    const TestFolder folder("ovix-capture");
    const std::string path = folder / "song.wav";
    ASSERT_FALSE(folder.Path().empty());
    WavFileSink file;
    ASSERT_EQ(file.Open(path, 44100, 1, 8), WavResult::Ok);
    RenderSong(file, 7);
    ASSERT_EQ(file.Close(), WavResult::Ok);

    const std::vector<uint8_t> wav = ReadAll(path);
    // Seven frames make 6181 bytes, an odd number, so one pad byte follows and the file has 44 +
    // 6181 + 1 = 6226 bytes.
    ASSERT_EQ(wav.size(), 44u + 7 * 883 + 1);
    EXPECT_EQ(U32(wav, 4), wav.size() - 8);
    EXPECT_EQ(U32(wav, 40), 7u * 883);
    EXPECT_TRUE(std::equal(memory.bytes.begin(), memory.bytes.end(), wav.begin() + 44));
    EXPECT_EQ(wav.back(), 0);
}

TEST(WavCapture, RunsAreByteForByteEqual) {
    MemoryFrameSink a, b;
    RenderSong(a, 10);
    RenderSong(b, 10);
    EXPECT_EQ(a.bytes, b.bytes);
}

TEST(WavCapture, FinaliseLeavesAValidFileWhileOpen) {
    const TestFolder folder("ovix-capture");
    const std::string path = folder / "stopped.wav";
    WavFileSink file;
    ASSERT_EQ(file.Open(path, 44100, 2, 16), WavResult::Ok);
    const uint8_t frame[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(file.WriteFrame(frame, sizeof frame));
    // The file is read before any Close, so Finalise alone must bring the sizes up to date on
    // disk. Eight bytes are even and need no pad: 44 + 8 = 52 in all, and 52 - 8 = 44 in the RIFF
    // field.
    ASSERT_EQ(file.Finalise(), WavResult::Ok); // as after a Ctrl-C stop
    const std::vector<uint8_t> wav = ReadAll(path);
    ASSERT_EQ(wav.size(), 52u);
    EXPECT_EQ(U32(wav, 40), 8u);
    EXPECT_EQ(U32(wav, 4), 44u);
}

TEST(WavCapture, OpenOfUnwritablePathFails) {
    WavFileSink file;
    EXPECT_EQ(file.Open("/nonexistent-dir/x.wav", 44100, 2, 16), WavResult::OpenFailed);
    const uint8_t b = 0;
    // After a failed open the sink takes no frames, and Close reports NotOpen rather than Ok.
    EXPECT_FALSE(file.WriteFrame(&b, 1));
    EXPECT_EQ(file.Close(), WavResult::NotOpen);
}

} // namespace
