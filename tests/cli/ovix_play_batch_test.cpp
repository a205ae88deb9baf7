// Batch rendering through the whole program: one file per song, each the same as the single
// render of its song; existing files kept unless --force; an interrupt leaves no part file.
#include "tests/cli/child_process.h"
#include "tests/cli/wav_check.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace {

const std::string kAssets = std::string(OVIX_SOURCE_DIR) + "/assets/";

TEST(OvixPlayBatch, EachSongGetsItsOwnFileEqualToItsSingleRender) {
    ScratchDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("list.pl"), kAssets + "demo.azx\n" + kAssets + "demo.vtx\n"));
    const std::vector<std::string> settings = {"--rate", "22050",   "--pan", "ccr",    "--mute",
                                               "b",      "--start", "3",     "--fade", "1"};
    std::vector<std::string> args = {"-q", "-j", "2"};
    args.insert(args.end(), settings.begin(), settings.end());
    args.insert(args.end(), {"-o", dir.File("out/"), kAssets + "demo.psg", dir.File("list.pl")});
    const ChildResult r = RunOvixPlay(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Three songs named "demo": the later ones get -2 and -3.
    EXPECT_EQ(FolderNames(dir.File("out")),
              (std::vector<std::string>{"demo-2.wav", "demo-3.wav", "demo.wav"}));
    const struct {
        const char* file;
        const char* song;
    } kPairs[] = {{"demo.wav", "demo.psg"}, {"demo-2.wav", "demo.azx"}, {"demo-3.wav", "demo.vtx"}};
    for (const auto& p : kPairs) {
        std::vector<std::string> single = {"-q"};
        single.insert(single.end(), settings.begin(), settings.end());
        single.insert(single.end(), {"-o", dir.File("single.wav"), kAssets + p.song});
        ASSERT_EQ(RunOvixPlay(single).status, 0) << p.song;
        const std::vector<uint8_t> one = ReadBytes(dir.File("single.wav"));
        EXPECT_TRUE(ParseWav(one).valid);
        EXPECT_EQ(ReadBytes(dir.File("out/") + p.file), one) << p.file;
    }
}

// Every option that changes the output reaches the children: each of these alone changes the
// file, so one left out makes the batch file differ from the single render.
TEST(OvixPlayBatch, TheChildrenGetEveryOptionThatChangesTheOutput) {
    ScratchDir dir;
    const std::vector<std::string> settings = {"--format",  "8bit/mono", "--rate",   "8000",
                                               "--quality", "hq",        "--loop",   "2",
                                               "--chip",    "ym",        "--volume", "100"};
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), settings.begin(), settings.end());
    args.insert(args.end(), {"-o", dir.File("out/"), kAssets + "demo.psg"});
    const ChildResult r = RunOvixPlay(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> single = {"-q"};
    single.insert(single.end(), settings.begin(), settings.end());
    single.insert(single.end(), {"-o", dir.File("single.wav"), kAssets + "demo.psg"});
    ASSERT_EQ(RunOvixPlay(single).status, 0);
    const std::vector<uint8_t> one = ReadBytes(dir.File("single.wav"));
    EXPECT_EQ(ParseWav(one).datasize, 2u * 2314 * 161);
    EXPECT_EQ(ReadBytes(dir.File("out/demo.wav")), one);
}

TEST(OvixPlayBatch, AnExistingFileIsKeptUnlessForceAndTheStatusIsTheWorst) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.File("out"));
    ASSERT_TRUE(WriteBytes(dir.File("out/demo.flac"), "mine"));
    const std::vector<std::string> songs = {kAssets + "demo.psg", dir.File("missing.psg")};
    std::vector<std::string> args = {"-q", "--output-format", "flac", "-o", dir.File("out")};
    args.insert(args.end(), songs.begin(), songs.end());
    ChildResult r = RunOvixPlay(args);
    EXPECT_EQ(r.status, 1) << r.err; // the missing song
    EXPECT_NE(r.err.find("demo.flac exists: kept"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(dir.File("out/demo.flac")), "mine");
    args.insert(args.begin(), "--force");
    r = RunOvixPlay(args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(ReadText(dir.File("out/demo.flac")).rfind("fLaC", 0), std::string::npos);
    // No file for the missing song, and no part file left.
    EXPECT_EQ(FolderNames(dir.File("out")), std::vector<std::string>{"demo.flac"});
}

// "a.psg.wav" plays as PSG and would be its own output: skipped even with --force.
TEST(OvixPlayBatch, ASongThatCarriesItsOutputsNameIsNeverOverwritten) {
    ScratchDir dir;
    const std::vector<uint8_t> demo = ReadBytes(kAssets + "demo.psg");
    const std::string song = dir.File("a.psg.wav");
    ASSERT_TRUE(WriteBytes(song, std::string(demo.begin(), demo.end())));
    const ChildResult r = RunOvixPlay({"-q", "--force", "-o", dir.Path(), song});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("would overwrite a song"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(song), demo);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"a.psg.wav"});
}

TEST(OvixPlayBatch, AnInterruptStopsEverySongAndLeavesNoPartFile) {
    ScratchDir dir, logs;
    std::string list;
    for (int i = 0; i < 40; ++i)
        list += kAssets + "demo.psg\n";
    ASSERT_TRUE(WriteBytes(dir.File("list.pl"), list));
    const pid_t pid = SpawnOvixPlay(
        {"-q", "-j", "2", "--speed", "0.1", "-o", dir.File("out/"), dir.File("list.pl")},
        logs.File("out"), logs.File("err"));
    ASSERT_GT(pid, 0);
    // Wait until the first songs are done and more are under way.
    for (int i = 0; i < 2000 && FolderNames(dir.File("out")).size() < 2; ++i)
        usleep(5000);
    ASSERT_EQ(kill(pid, SIGINT), 0); // to the batch only, as `kill -INT` does
    EXPECT_EQ(WaitChild(pid), 130) << ReadText(logs.File("err"));
    for (const std::string& name : FolderNames(dir.File("out"))) {
        EXPECT_EQ(name.find("ovix-part"), std::string::npos) << name;
        EXPECT_TRUE(ParseWav(ReadBytes(dir.File("out/") + name)).valid) << name;
    }
    EXPECT_LT(FolderNames(dir.File("out")).size(), 40u);
}

// On a terminal the batch shows how far it is; the line is wiped at the end.
TEST(OvixPlayBatch, AProgressLineCountsTheSongsDone) {
    ScratchDir dir;
    const TerminalRun run = RunOnTerminal({"-j", "2", "-o", dir.File("out/"), kAssets + "demo.psg",
                                           kAssets + "demo.azx", kAssets + "demo.vtx"},
                                          dir.File("out.txt"));
    EXPECT_EQ(run.status, 0) << run.seen;
    EXPECT_NE(run.seen.find("Rendering: 0/3 songs done, 2 running"), std::string::npos) << run.seen;
    EXPECT_NE(run.seen.find("Rendering: 3/3 songs done, 0 running"), std::string::npos) << run.seen;
    EXPECT_NE(run.seen.find("left"), std::string::npos) << run.seen; // the estimate
    EXPECT_EQ(run.seen.substr(run.seen.size() - 4), "\r\x1b[K");
}

TEST(OvixPlayBatch, BatchOptionsWithoutAFolderAreUsageErrors) {
    for (const char* option : {"--force", "-j4", "--output-format=flac"}) {
        const ChildResult r = RunOvixPlay({option, "-o", "x.wav", kAssets + "demo.psg"});
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_FALSE(std::filesystem::exists("x.wav"));
    }
}

} // namespace
