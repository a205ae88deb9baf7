// ovix-play --stems through the whole program: each channel's file is byte for byte the
// render with the other two muted, and the mix the plain render, under every option that
// shapes the output (corpus tunes skip when absent).
#include "tests/cli/child_process.h"
#include "tests/cli/wav_check.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string kAssets = std::string(OVIX_SOURCE_DIR) + "/assets/";
const std::string kCorpus = std::string(OVIX_CORPUS_DIR) + "/";

struct StemCase {
    std::string song;
    std::vector<std::string> options; // the same for the stems and the single renders
    std::string muted;                // the user's own --mute ("" for none)
};

// The --mute of the render of channel c alone: the other two, and what the user muted.
std::string SoloMute(int c, const std::string& muted) {
    std::string m = muted;
    for (int k = 0; k < 3; ++k)
        if (k != c) m += static_cast<char>('A' + k);
    return m;
}

// Renders song once with --stems and once per output the plain way, and compares the bytes.
void ExpectStemsExact(const StemCase& c, ScratchDir& dir) {
    const std::string name = std::filesystem::path(c.song).stem();
    std::vector<std::string> base = {"-q"};
    base.insert(base.end(), c.options.begin(), c.options.end());
    std::vector<std::string> stems = base;
    if (!c.muted.empty()) stems.insert(stems.end(), {"--mute", c.muted});
    stems.insert(stems.end(), {"--stems", dir.File("stems"), c.song});
    const ChildResult r = RunOvixPlay(stems);
    ASSERT_EQ(r.status, 0) << c.song << r.err;

    std::vector<uint8_t> solo[3];
    for (int o = 0; o < 4; ++o) {
        std::vector<std::string> single = base;
        const std::string mute = o == 0 ? c.muted : SoloMute(o - 1, c.muted);
        if (!mute.empty()) single.insert(single.end(), {"--mute", mute});
        single.insert(single.end(), {"--wav", dir.File("single.wav"), c.song});
        ASSERT_EQ(RunOvixPlay(single).status, 0) << c.song;
        const std::string part = o == 0 ? "mix" : std::string(1, static_cast<char>('A' + o - 1));
        const std::vector<uint8_t> want = ReadBytes(dir.File("single.wav"));
        const std::vector<uint8_t> got = ReadBytes(dir.File("stems/" + name + "." + part + ".wav"));
        ASSERT_TRUE(ParseWav(want).valid) << c.song;
        EXPECT_TRUE(got == want) << c.song << " " << part << ": " << got.size() << " bytes, "
                                 << want.size() << " wanted";
        if (o > 0) solo[o - 1] = got;
    }
    // The fixture tells the channels apart (three equal files would pass for any splitter).
    EXPECT_FALSE(solo[0] == solo[1] && solo[1] == solo[2]) << c.song;
}

TEST(OvixPlayStems, EachChannelIsItsSoloRenderAndTheMixThePlainOne) {
    const std::vector<StemCase> cases = {
        {kAssets + "demo.psg", {}, ""},
        {kAssets + "demo.vtx", {"--format", "8bit/mono", "--rate", "22050"}, ""},
        {kAssets + "demo.azx", {"--format", "16bit/mono", "--rate", "48000", "--pan", "ccl"}, ""},
        {kAssets + "demo.vtx", {"--format", "8bit/stereo", "--pan", "rcl", "--speed", "1.5"}, ""},
        // The render plan: a slice, faded, from a start rendered silently.
        {kAssets + "demo.psg",
         {"--format", "16bit/stereo", "--start", "7.5", "--length", "0:12", "--fade", "3"},
         ""},
        {kAssets + "demo.azx", {"--format", "8bit/mono", "--end", "900f", "--fade", "2"}, ""},
        // Loops: the chip runs on across the seam (a VTX from its loop frame), then the fade.
        {kAssets + "demo.vtx", {"--loop", "2", "--fade", "3"}, ""},
        // A channel the user muted stays out of the mix, and its own file is silence.
        {kAssets + "demo.psg", {"--pan", "ccc"}, "B"},
        // hq: each output its own exact render (the one pass is the default mode's).
        {kAssets + "demo.azx",
         {"--quality", "hq", "--format", "8bit/stereo", "--length", "10"},
         ""},
    };
    ScratchDir dir;
    for (const StemCase& c : cases)
        ExpectStemsExact(c, dir);
}

TEST(OvixPlayStems, CorpusTunesOfEveryKind) {
    const std::vector<StemCase> cases = {
        {kCorpus + "psg/airrr17_PITON.psg", {"--speed", "0.7"}, ""},
        {kCorpus + "psg/psgtools_EnvTest_aye.psg",
         {"--format", "16bit/mono", "--rate", "8000"},
         ""},
        {kCorpus + "vtx/libayemu_csoon.vtx", {"--format", "8bit/stereo", "--pan", "lcr"}, ""},
        {kCorpus + "vtx/psgtools_KENO14.vtx", {"--format", "8bit/mono", "--rate", "96000"}, ""},
        // YM: digidrums, SID voice and Sync-Buzzer are register writes within the frame.
        {kCorpus + "ym/jukebox_MegamanDigidrum.ym", {"--length", "40"}, ""},
        {kCorpus + "ym/jukebox_ND-Credits.ym",
         {"--format", "16bit/mono", "--start", "1:00", "--length", "30"},
         ""},
        {kCorpus + "lh5/ym2149rs_Sanxion.ym", {"--chip", "ay", "--length", "30"}, ""},
    };
    ScratchDir dir;
    for (const StemCase& c : cases) {
        if (!std::filesystem::exists(c.song)) GTEST_SKIP() << "no corpus at " << kCorpus;
        ExpectStemsExact(c, dir);
    }
}

// Every song of a playlist gets its own files, each as if rendered alone (the same noise
// seed as a fresh run, the smoothing started afresh).
TEST(OvixPlayStems, EverySongOfAPlaylistSoundsAsRenderedAlone) {
    ScratchDir dir;
    std::filesystem::copy_file(kAssets + "demo.azx", dir.File("second.azx"));
    ASSERT_TRUE(
        WriteBytes(dir.File("two.pl"), kAssets + "demo.psg\n" + dir.File("second.azx") + "\n"));
    const ChildResult r =
        RunOvixPlay({"-q", "--length", "10", "--stems", dir.File("out"), dir.File("two.pl")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FolderNames(dir.File("out")),
              (std::vector<std::string>{"demo.A.wav", "demo.B.wav", "demo.C.wav", "demo.mix.wav",
                                        "second.A.wav", "second.B.wav", "second.C.wav",
                                        "second.mix.wav"}));
    for (const char* part : {"mix", "A"}) {
        const std::string mute = std::string(part) == "A" ? "BC" : "";
        std::vector<std::string> single = {"-q", "--length", "10"};
        if (!mute.empty()) single.insert(single.end(), {"--mute", mute});
        single.insert(single.end(), {"--wav", dir.File("one.wav"), dir.File("second.azx")});
        ASSERT_EQ(RunOvixPlay(single).status, 0);
        EXPECT_TRUE(ReadBytes(dir.File("one.wav")) ==
                    ReadBytes(dir.File(std::string("out/second.") + part + ".wav")))
            << part;
    }
}

TEST(OvixPlayStems, RefusedRunsWriteNothing) {
    ScratchDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("file"), "x"));
    std::filesystem::copy_file(kAssets + "demo.azx", dir.File("demo.azx"));
    ASSERT_TRUE(
        WriteBytes(dir.File("same.pl"), kAssets + "demo.psg\n" + dir.File("demo.azx") + "\n"));
    struct Refusal {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Refusal cases[] = {
        {{"--stems", dir.File("out"), "--wav", dir.File("x.wav"), kAssets + "demo.psg"},
         2,
         "--stems writes its own files"},
        {{"--stems", dir.File("out"), "--speed", "0", kAssets + "demo.psg"}, 2, "--speed 0"},
        {{"--stems", dir.File("file"), kAssets + "demo.psg"}, 1, "not a folder"},
        {{"--stems", dir.File("no/such/out"), kAssets + "demo.psg"}, 1, "No such file"},
        {{"--stems", dir.File("out"), dir.File("same.pl")}, 2, "two songs are named demo"},
    };
    for (const Refusal& c : cases) {
        const ChildResult r = RunOvixPlay(c.args);
        EXPECT_EQ(r.status, c.status) << c.message << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("x.wav")));
        EXPECT_TRUE(!std::filesystem::exists(dir.File("out")) ||
                    std::filesystem::is_empty(dir.File("out")))
            << c.message;
    }
}

} // namespace
