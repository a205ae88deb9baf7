// YM files in ovix-play as the user runs it: --info with its notes, a render, a refusal, the
// name's case, and --chip's values.
#include "ym_fixture.h"

#include "cli/options.h"
#include "players/playcheck.h"
#include "tests/cli/child_process.h"

namespace {

// Packs the song as a level-0 -lh5- archive and writes it under name, whose case and extension are
// the test's choice; the member inside keeps the default name.
std::string YmArchive(const ScratchDir& dir, const std::string& name, const YmFixture& f) {
    LhaFixture a;
    a.data = YmData(f);
    const std::vector<uint8_t> bytes = LhaArchive(a);
    WriteBytes(dir.File(name), std::string(bytes.begin(), bytes.end()));
    return dir.File(name);
}

TEST(YmOvixPlay, InfoPrintsTheTextsAndHowTheSongPlays) {
    ScratchDir dir;
    YmFixture f;
    f.signature = "YM6!";
    f.rate = 100;
    f.clock = 1000000;
    // 6000 frames at 100 Hz last 60 seconds, hence the 1:00 expected below.
    f.frames = QuietFrames(6000);
    f.title = "Tune";
    f.author = "Us";
    f.comment = "For a test";
    const std::string song = YmArchive(dir, "Tune.YM", f); // the case of the name does not matter
    const ChildResult r = RunOvixPlay({"--info", song});
    EXPECT_EQ(r.status, 0) << r.err;
    // From, Tracker and Year have no source in a YM header and print as empty or 0.
    EXPECT_EQ(r.out, "Title: Tune\nFrom: \nAuthor: Us\nTracker: \nYear: 0\nDuration: 1:00\n"
                     "Comments: For a test\nNotes: YM6!, 6000 frames at 100 Hz, loop at frame 0; "
                     "plays as YM2149 at 1000000 Hz (32-step envelope)\n\n");
    // The same file with the chip overridden: the clock stays, and the line ends right after it,
    // without the envelope remark.
    const ChildResult ay = RunOvixPlay({"--info", "--chip", "ay", song});
    EXPECT_NE(ay.out.find("plays as AY-3-8910 at 1000000 Hz\n"), std::string::npos) << ay.out;
}

TEST(YmOvixPlay, RendersAYmSongAndRefusesATrackerFile) {
    ScratchDir dir;
    YmFixture f;
    f.frames = QuietFrames(100);
    // A tone on channel A at full volume: r7 = 0x3E clears only the tone A bit, and period 200 at
    // 2 MHz gives 2000000 / (16 * 200) = 625 Hz.
    for (auto& frame : f.frames) {
        frame[0] = 200;
        frame[7] = 0x3E;
        frame[8] = 15;
    }
    const std::string song = YmArchive(dir, "a.ym", f);
    const ChildResult r = RunOvixPlay({"-q", "--wav", dir.File("a.wav"), song});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // 101 frames (the song and its empty frame) of 883 16-bit stereo samples, after 44 bytes.
    EXPECT_EQ(ReadBytes(dir.File("a.wav")).size(), 44u + 101u * 883u * 4u);

    LhaFixture tracker;
    // The archive around these bytes is intact, so the refusal comes from the YM signature and not
    // from unpacking.
    tracker.data = {'Y', 'M', 'T', '2', 0, 0, 0, 0};
    const std::vector<uint8_t> bytes = LhaArchive(tracker);
    WriteBytes(dir.File("t.ym"), std::string(bytes.begin(), bytes.end()));
    const ChildResult t = RunOvixPlay({"-q", "--wav", dir.File("t.wav"), dir.File("t.ym")});
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.err.find("a YM tracker or sample file (\"YMT2\"), not a register dump"),
              std::string::npos)
        << t.err;
}

TEST(YmOvixPlay, YmNamesPassThePlayCheckInAnyCase) {
    ScratchDir dir;
    // Only a signature is written to each file, and that is enough to pass.
    for (const char* name : {"a.ym", "B.YM", "c.Ym"}) {
        WriteBytes(dir.File(name), "YM3!");
        EXPECT_EQ(CheckPlayName(dir.File(name)), PlayCheck::Ok) << name;
    }
}

TEST(YmOvixPlay, ChipOptionTakesAyYmOrAuto) {
    EXPECT_EQ(ParseOptions({}).options.chip, ChipChoice::Default);
    EXPECT_EQ(ParseOptions({"--chip", "ay"}).options.chip, ChipChoice::Ay);
    EXPECT_EQ(ParseOptions({"--chip=ym"}).options.chip, ChipChoice::Ym);
    EXPECT_EQ(ParseOptions({"--chip", "auto"}).options.chip, ChipChoice::Auto);
    // The values are case-sensitive, unlike the file names. An empty value, an unknown one and a
    // missing one are errors too, each with a message.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--chip", "YM"}, {"--chip", ""}, {"--chip", "ay8910"}, {"--chip"}}) {
        const ParseResult r = ParseOptions(bad);
        EXPECT_EQ(r.status, ParseStatus::UsageError);
        EXPECT_FALSE(r.error.empty());
    }
}

} // namespace
