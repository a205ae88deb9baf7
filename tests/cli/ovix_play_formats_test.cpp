// ovix-play's output kinds, read back through libsndfile: FLAC holds exactly the WAV's
// samples, Ogg Vorbis and Opus open with the right length, the tags come from the song, and
// "-o -" streams WAV for pipes.
#include "tests/cli/child_process.h"
#include "tests/cli/wav_check.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstdlib>

namespace {

// Checks each output kind by running ovix-play as a child process in a fresh scratch folder and
// judging what it wrote. Compressed files go through Decode, which collects samples, stream info
// and tags with libsndfile, while WAV output is read by ParseWav and WavSamples from the raw
// bytes. The FLAC test joins the two paths: both give 16-bit samples on one scale, so they can be
// compared element by element. The pipe test uses neither path and compares raw bytes with a WAV
// rendered to a file.
const std::string kDemoVtx = std::string(OVIX_SOURCE_DIR) + "/assets/demo.vtx";

// ok stays false when the file does not open or yields fewer frames than its header promises, so
// tests check it before trusting the rest.
struct Decoded {
    bool ok = false;
    // Zeroed because sf_open expects a cleared format field when it opens a file for reading.
    SF_INFO info{};
    std::vector<short> samples;
    std::string title, artist, album, date, comment;
};

Decoded Decode(const std::string& path) {
    Decoded d;
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &d.info);
    if (sf == nullptr) return d;
    // A frame holds one sample per channel, while sf_readf_short counts frames: the buffer is
    // sized in samples, the read in frames.
    d.samples.resize(static_cast<size_t>(d.info.frames * d.info.channels));
    const sf_count_t got = sf_readf_short(sf, d.samples.data(), d.info.frames);
    // A missing tag comes back as null and becomes an empty string. The copy is needed since the
    // text belongs to the handle that sf_close frees.
    const auto tag = [&](int id) {
        const char* s = sf_get_string(sf, id);
        return std::string(s != nullptr ? s : "");
    };
    d.title = tag(SF_STR_TITLE);
    d.artist = tag(SF_STR_ARTIST);
    d.album = tag(SF_STR_ALBUM);
    d.date = tag(SF_STR_DATE);
    d.comment = tag(SF_STR_COMMENT);
    sf_close(sf);
    d.ok = got == d.info.frames;
    return d;
}

// The samples of a WAV file as libsndfile gives them (8-bit: (u - 128) * 256); the pad byte
// after odd data is none of them.
std::vector<short> WavSamples(const std::vector<uint8_t>& wav) {
    const WavInfo w = ParseWav(wav);
    // The end comes from the data size, not the file size, so a pad byte stays out: 8-bit mono at
    // 883 frames of sound per song frame gives 2315 * 883 = 2044145 bytes, an odd count.
    const size_t end = 44 + size_t{w.datasize};
    std::vector<short> s;
    if (w.bits == 16)
        for (size_t at = 44; at + 1 < end; at += 2)
            s.push_back(static_cast<short>(Le16(wav, at)));
    else
        for (size_t at = 44; at < end; ++at)
            s.push_back(static_cast<short>((wav[at] - 128) * 256));
    return s;
}

TEST(OvixPlayFormats, FlacDecodesToExactlyTheWavSamples) {
    ScratchDir dir;
    for (const char* format : {"16bit/stereo", "8bit/mono"}) {
        ASSERT_EQ(RunOvixPlay({"-q", "--format", format, "-o", dir.File("a.wav"), kDemoVtx}).status,
                  0);
        const ChildResult r =
            RunOvixPlay({"-q", "--format", format, "-o", dir.File("a.FLAC"), kDemoVtx});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<uint8_t> wav = ReadBytes(dir.File("a.wav"));
        const WavInfo w = ParseWav(wav);
        const Decoded d = Decode(dir.File("a.FLAC"));
        ASSERT_TRUE(d.ok) << format;
        EXPECT_EQ(d.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
        EXPECT_EQ(d.info.channels, w.channels);
        EXPECT_EQ(d.info.samplerate, static_cast<int>(w.rate));
        EXPECT_EQ(d.samples, WavSamples(wav)) << format;
        // Equal samples alone would not show that the file shrank, so it must also be under three
        // quarters of the WAV's size.
        EXPECT_LT(ReadBytes(dir.File("a.FLAC")).size(), wav.size() * 3 / 4) << "compressed";
    }
}

TEST(OvixPlayFormats, OggAndOpusOpenWithTheRightLengthAndEveryFileHasTheTags) {
    ScratchDir dir;
    const uint64_t frames = 2315; // the demo's VTX form
    const struct {
        const char* name;
        const char* rate;
        int subtype;
    } kCases[] = {
        {"a.flac", "44100", SF_FORMAT_PCM_16},
        {"a.ogg", "44100", SF_FORMAT_VORBIS},
        {"a.opus", "48000", SF_FORMAT_OPUS},
    };
    for (const auto& c : kCases) {
        const ChildResult r =
            RunOvixPlay({"-q", "--rate", c.rate, "-o", dir.File(c.name), kDemoVtx});
        ASSERT_EQ(r.status, 0) << c.name << r.err;
        const Decoded d = Decode(dir.File(c.name));
        ASSERT_TRUE(d.ok) << c.name;
        EXPECT_EQ(d.info.format & SF_FORMAT_SUBMASK, c.subtype) << c.name;
        // Each song frame renders rate / 50 + 1 output frames: 883 at 44100 Hz, so 2315 * 883 =
        // 2044145. The 1% tolerance allows for a codec's differing length.
        const long expected = static_cast<long>(frames * (std::atol(c.rate) / 50 + 1));
        EXPECT_NEAR(static_cast<double>(d.info.frames), static_cast<double>(expected),
                    expected * 0.01)
            << c.name;
        EXPECT_EQ(d.title, "Lantern Road") << c.name;
        EXPECT_EQ(d.artist, "The Ovix developers") << c.name;
        EXPECT_EQ(d.album, "Ovix demo tune") << c.name;
        EXPECT_EQ(d.date, "2025") << c.name;
        EXPECT_EQ(d.comment, "Composed for Ovix: melody, arpeggio and drums, envelope bass.")
            << c.name;
    }
}

TEST(OvixPlayFormats, OpusAtARateItCannotTakeIsRefusedBeforeAnythingIsWritten) {
    ScratchDir dir;
    const ChildResult r = RunOvixPlay({"-q", "-o", dir.File("a.opus"), kDemoVtx});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--rate 48000"), std::string::npos) << r.err;
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{});
}

// Into a pipe the sizes are unknown (0xFFFFFFFF); into a file they are made true at the end.
TEST(OvixPlayFormats, DashWritesWavToStandardOutput) {
    ScratchDir dir;
    ASSERT_EQ(RunOvixPlay({"-q", "-o", dir.File("a.wav"), kDemoVtx}).status, 0);
    const std::vector<uint8_t> file = ReadBytes(dir.File("a.wav"));
    const ChildResult tofile = RunOvixPlay({"-q", "-o", "-", kDemoVtx});
    ASSERT_EQ(tofile.status, 0) << tofile.err;
    EXPECT_EQ(std::vector<uint8_t>(tofile.out.begin(), tofile.out.end()), file);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    SpawnIo io;
    // The child opens the pipe's write end by path, so the descriptor must still be open here when
    // it starts.
    io.out = "/proc/self/fd/" + std::to_string(fds[1]);
    io.err = dir.File("err");
    const pid_t pid =
        SpawnProgram(std::string(OVIX_BIN_DIR) + "/ovix-play", {"-q", "-o", "-", kDemoVtx}, io);
    // Without this close the read loop would never see end of file, as the parent would itself
    // hold a write end open.
    close(fds[1]);
    std::vector<uint8_t> piped;
    uint8_t buf[65536];
    // Drained before WaitChild: a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        piped.insert(piped.end(), buf, buf + n);
    close(fds[0]);
    EXPECT_EQ(WaitChild(pid), 0) << ReadText(dir.File("err"));
    // Fatal on mismatch, because std::equal below reads as many bytes from file as piped holds.
    ASSERT_EQ(piped.size(), file.size());
    EXPECT_EQ(Le32(piped, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Le32(piped, 40), 0xFFFFFFFFu);
    // Past the 44-byte header, whose size fields at 4 and 40 differ, the sound data must match.
    EXPECT_TRUE(std::equal(piped.begin() + 44, piped.end(), file.begin() + 44));
}

} // namespace
