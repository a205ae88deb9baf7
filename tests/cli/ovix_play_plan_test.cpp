// ovix-play's render plan through the whole program: --start, --length and --end cut exactly
// the matching bytes out of the full render; --fade ends the output at silence.
#include "tests/cli/child_process.h"
#include "tests/cli/wav_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

const std::string kDemoPsg = std::string(OVIX_SOURCE_DIR) + "/assets/demo.psg";
const std::string kCorpus = OVIX_CORPUS_DIR;

std::string Corpus(const std::string& name) {
    return kCorpus + "/" + name;
}

// Frame bytes of a format: rate / 50 + 1 samples per channel.
size_t FrameBytes(uint32_t rate, uint16_t channels, uint16_t bits) {
    return (rate / 50 + 1) * channels * (bits / 8u);
}

struct SliceCase {
    const char* song;
    std::vector<std::string> plan; // the options of the slice
    uint64_t start, end;           // frames; end UINT64_MAX: the song's end
    const char* format;
    const char* rate;
    const char* speed;
};

TEST(OvixPlayPlan, TheSliceIsExactlyTheMatchingBytesOfTheFullRender) {
    const SliceCase cases[] = {
        {"psg/airrr17_PITON.psg",
         {"--start", "10", "--length", "5"},
         500,
         750,
         "16bit/stereo",
         "44100",
         "1.0"},
        {"psg/airrr17_PITON.psg",
         {"--start", "0:07.5", "--end", "750f"},
         375,
         750,
         "8bit/mono",
         "22050",
         "0.5"},
        {"psg/airrr17_Dizzy_X.psg",
         {"--start", "2:30.013"},
         7500,
         UINT64_MAX,
         "16bit/mono",
         "48000",
         "1.0"},
        {"vtx/libayemu_csoon.vtx",
         {"--start", "123f", "--length", "2.5"},
         123,
         248,
         "16bit/stereo",
         "44100",
         "2.0"},
        {"psg/psgtools_EnvTest_aye.psg",
         {"--length", "1:00"},
         0,
         UINT64_MAX,
         "8bit/stereo",
         "8000",
         "1.0"}, // longer than the song: all of it
    };
    ScratchDir dir;
    for (const SliceCase& c : cases) {
        const std::string song = Corpus(c.song);
        if (!std::filesystem::exists(song)) GTEST_SKIP() << "no corpus at " << kCorpus;
        const std::vector<std::string> common = {"-q",   "--format", c.format, "--rate",
                                                 c.rate, "--speed",  c.speed};
        std::vector<std::string> full = common, slice = common;
        full.insert(full.end(), {"--wav", dir.File("full.wav"), song});
        slice.insert(slice.end(), c.plan.begin(), c.plan.end());
        slice.insert(slice.end(), {"--wav", dir.File("slice.wav"), song});
        ASSERT_EQ(RunOvixPlay(full).status, 0) << c.song;
        const ChildResult r = RunOvixPlay(slice);
        ASSERT_EQ(r.status, 0) << c.song << r.err;
        const std::vector<uint8_t> a = ReadBytes(dir.File("full.wav"));
        const std::vector<uint8_t> b = ReadBytes(dir.File("slice.wav"));
        const WavInfo wa = ParseWav(a), wb = ParseWav(b);
        ASSERT_TRUE(wa.valid && wb.valid) << c.song;
        const size_t fb = FrameBytes(wa.rate, wa.channels, wa.bits);
        const size_t from = 44 + c.start * fb;
        const size_t to = c.end == UINT64_MAX ? 44 + wa.datasize : 44 + c.end * fb;
        ASSERT_LE(to, 44 + size_t{wa.datasize}) << c.song;
        ASSERT_EQ(wb.datasize, to - from) << c.song;
        EXPECT_TRUE(std::equal(a.begin() + static_cast<ptrdiff_t>(from),
                               a.begin() + static_cast<ptrdiff_t>(to), b.begin() + 44))
            << c.song << " " << c.plan[1];
    }
}

// A playlist is expanded so that each of its songs gets the plan (2314 frames each: 314 left).
TEST(OvixPlayPlan, EverySongOfAPlaylistGetsThePlan) {
    ScratchDir dir;
    const std::string azx = std::string(OVIX_SOURCE_DIR) + "/assets/demo.azx";
    ASSERT_TRUE(WriteBytes(dir.File("two.pl"), kDemoPsg + "\n" + azx + "\n"));
    const ChildResult r =
        RunOvixPlay({"-q", "--start", "40", "--wav", dir.File("a.wav"), dir.File("two.pl")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ParseWav(ReadBytes(dir.File("a.wav"))).datasize, 2u * 314 * 883 * 4);
}

// A relative playlist line names the song the playlist routine plays: as written when that
// exists, else beside the playlist. Run from another folder, the plan, --info, batch and the
// output check all find it there.
TEST(OvixPlayPlan, ARelativePlaylistLineIsFoundBesideThePlaylist) {
    ScratchDir dir;
    const std::string sub = dir.File("sub");
    ASSERT_TRUE(std::filesystem::create_directory(sub));
    std::filesystem::copy_file(kDemoPsg, sub + "/song.psg");
    ASSERT_TRUE(WriteBytes(sub + "/list.pl", "song.psg\n"));
    ASSERT_FALSE(std::filesystem::exists("song.psg")); // not in the folder the tests run in

    const ChildResult plan =
        RunOvixPlay({"-q", "--start", "40", "--wav", dir.File("a.wav"), sub + "/list.pl"});
    EXPECT_EQ(plan.status, 0) << plan.err;
    EXPECT_EQ(ParseWav(ReadBytes(dir.File("a.wav"))).datasize, 314u * 883 * 4);

    const ChildResult info = RunOvixPlay({"--info", "--json", sub + "/list.pl"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"path\":\"" + sub + "/song.psg\""), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"frames\":2314"), std::string::npos) << info.out;

    const ChildResult batch = RunOvixPlay({"-q", "-o", dir.File("out/"), sub + "/list.pl"});
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_TRUE(std::filesystem::exists(dir.File("out/song.wav")));

    const ChildResult over =
        RunOvixPlay({"-q", "--start", "40", "--wav", sub + "/song.psg", sub + "/list.pl"});
    EXPECT_EQ(over.status, 2);
    EXPECT_NE(over.err.find("would overwrite a song it is to play"), std::string::npos) << over.err;
}

TEST(OvixPlayPlan, AStartPastTheEndNamesTheSongsLength) {
    ScratchDir dir;
    const ChildResult r =
        RunOvixPlay({"-q", "--start", "1:00", "--wav", dir.File("a.wav"), kDemoPsg});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--start 1:00.000 is past the end of the song (0:46.280)"),
              std::string::npos)
        << r.err;
}

TEST(OvixPlayPlan, BadPlansAreUsageErrors) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--start", "10", "--end", "5", "--wav", "x.wav", kDemoPsg},
          {"--start", "10", "--end", "500f", "--wav", "x.wav", kDemoPsg},
          {"--length", "1", "--end", "2", "--wav", "x.wav", kDemoPsg},
          {"--start", "1:2", "--wav", "x.wav", kDemoPsg},
          {"--fade", "3", kDemoPsg}}) { // live play cannot hold the end back for a fade
        const ChildResult r = RunOvixPlay(args);
        EXPECT_EQ(r.status, 2) << args[1] << " " << r.err;
        EXPECT_FALSE(std::filesystem::exists("x.wav"));
    }
}

std::vector<int> Levels16(const std::vector<uint8_t>& wav) {
    std::vector<int> s;
    for (size_t at = 44; at + 1 < wav.size(); at += 2)
        s.push_back(static_cast<int16_t>(Le16(wav, at)) + 32768); // 0 is silence
    return s;
}

// The fade: everything before it as the plain render, then a gain that only falls, ending at
// silence, and no step larger than the music's own.
TEST(OvixPlayPlan, TheFadeEndsAtSilenceSmoothlyAndLeavesTheRestAlone) {
    ScratchDir dir;
    ASSERT_EQ(
        RunOvixPlay({"-q", "--format", "16bit/mono", "--wav", dir.File("a.wav"), kDemoPsg}).status,
        0);
    const struct {
        std::vector<std::string> plan;
        size_t keptframes; // frames before the fade
    } cases[] = {
        {{"--fade", "3"}, 2314 - 150},
        {{"--length", "2", "--fade", "5"}, 0}, // shorter than the fade: faded throughout
    };
    const std::vector<int> plain = Levels16(ReadBytes(dir.File("a.wav")));
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-q", "--format", "16bit/mono"};
        args.insert(args.end(), c.plan.begin(), c.plan.end());
        args.insert(args.end(), {"--wav", dir.File("f.wav"), kDemoPsg});
        const ChildResult r = RunOvixPlay(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<int> faded = Levels16(ReadBytes(dir.File("f.wav")));
        const size_t kept = c.keptframes * 883;
        ASSERT_LE(faded.size(), plain.size());
        ASSERT_GT(faded.size(), kept) << r.err;
        EXPECT_TRUE(
            std::equal(faded.begin(), faded.begin() + static_cast<ptrdiff_t>(kept), plain.begin()));
        EXPECT_EQ(faded.back(), 0) << "ends at silence";
        double lastgain = 1.0;
        int maxstep = 0, musicstep = 0;
        for (size_t i = kept; i < faded.size(); ++i) {
            ASSERT_LE(faded[i], plain[i]) << i;
            if (plain[i] > 2000) { // a level large enough to read the gain from
                const double gain = static_cast<double>(faded[i]) / plain[i];
                EXPECT_LE(gain, lastgain + 1e-3) << i;
                lastgain = gain;
            }
            if (i > kept) {
                maxstep = std::max(maxstep, std::abs(faded[i] - faded[i - 1]));
                musicstep = std::max(musicstep, std::abs(plain[i] - plain[i - 1]));
            }
        }
        EXPECT_LE(maxstep, musicstep);
    }
}

} // namespace
