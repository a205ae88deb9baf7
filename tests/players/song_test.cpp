// PlaySong's dispatch and messages, the shared song state and the tempo rules.
#include "player_fixture.h"
#include "tests/players/address_limit.h"

#include <filesystem>
#include <thread>

namespace {

using SongLoading = PlayerTest;

// Checks what surrounds the players: which one a path gets, the boxes shown on failure, and the
// now-playing text, song info and stop flag left afterwards. Most of the loading tests play this
// smallest song, one group with a single write, so one recorded frame means that it played. The
// thread tests read the shared texts while another thread replaces them. The last two suites call
// StepTempo and AdvancePosition without a song; both work on the global tempoaccumulator, so their
// test bodies reset it first.
const std::vector<uint8_t> kOneFrame = PsgFile({0xFF, 0x08, 0x0F});

TEST_F(SongLoading, MissingFileShowsItsPathUnderCouldntOpen) {
    const std::string path = (dir_ / "Missing.PSG").string();
    Play(path);
    ASSERT_EQ(record_.boxes.size(), 1u);
    // The path is the text of the box and the reason is its caption, an arrangement the other
    // loading failures share.
    EXPECT_EQ(record_.boxes[0].text, path); // as given: names are case-sensitive here
    EXPECT_EQ(record_.boxes[0].caption, "Couldn't open the file");
    EXPECT_TRUE(record_.frames.empty());
    EXPECT_EQ(session.stopflag.load(), 0);
}

TEST_F(SongLoading, CapitalExtensionPlaysAndNowPlayingShowsTheNameAsGiven) {
    const std::string path = WriteFile("Tunes/Song.PSG", kOneFrame);
    Play(path);
    EXPECT_EQ(record_.frames.size(), 1u);
    // Case is ignored for choosing the player, but the shown name keeps its capitals.
    EXPECT_EQ(nowplaying.Get(), path);
    EXPECT_TRUE(record_.boxes.empty());
}

// The file holds PSG data, so a choice by the leftmost extension would hand it to the wrong player
// because of the folder's name.
TEST_F(SongLoading, FirstKnownExtensionInThePathChoosesThePlayer) {
    // ".psg" comes first in the order of tests, wherever it stands in the path.
    Play(WriteFile("set.vtx/tune.psg", kOneFrame));
    EXPECT_EQ(record_.frames.size(), 1u);
    EXPECT_TRUE(record_.boxes.empty());
}

// The content is a valid PSG song, so this shows that the name decides and the data is not looked
// at. The now-playing text changes even though nothing plays.
TEST_F(SongLoading, UnknownNamePlaysNothingAndSaysNothing) {
    const std::string path = WriteFile("notes.txt", kOneFrame);
    Play(path);
    EXPECT_TRUE(record_.frames.empty());
    EXPECT_TRUE(record_.boxes.empty());
    EXPECT_EQ(nowplaying.Get(), path);
    EXPECT_EQ(session.stopflag.load(), 0);
}

// On Linux a folder can be opened for reading and it is the read that fails, hence another caption
// than for a missing file.
TEST_F(SongLoading, FolderNamedLikeASongIsReportedUnreadable) {
    const std::filesystem::path folder = dir_ / "folder.psg";
    std::filesystem::create_directories(folder);
    Play(folder.string());
    ASSERT_EQ(record_.boxes.size(), 1u);
    EXPECT_EQ(record_.boxes[0].caption, "Couldn't read the file");
    EXPECT_TRUE(record_.frames.empty());
}

TEST_F(SongLoading, OversizedFileIsRefusedWithoutReadingIt) {
    const std::string path = WriteFile("huge.psg", kOneFrame);
    // One byte over 64 MiB. The file still begins with a playable song, so its size is the sole
    // reason to refuse it.
    std::filesystem::resize_file(path, (64u << 20) + 1); // sparse: costs no disk
    Play(path);
    ASSERT_EQ(record_.boxes.size(), 1u);
    EXPECT_EQ(record_.boxes[0].text, path);
    EXPECT_EQ(record_.boxes[0].caption, "The file is too large to play");
    EXPECT_TRUE(record_.frames.empty());
}

// A song too large for the memory left (a real address-space limit): its message, and the
// next song plays. The file is sparse, so it costs no disk.
TEST_F(SongLoading, SongLargerThanTheMemoryLeftIsReportedAndTheNextOnePlays) {
    // Sanitizers reserve huge ranges of address space for themselves, which a limit of this kind
    // would deny them.
    if (!AddressLimitsWork()) GTEST_SKIP() << "no address-space limits under the sanitizers";
    const std::string big = WriteFile("big.psg", kOneFrame);
    // 48 MiB stays below the 64 MiB size check, so the file gets as far as the allocation, yet is
    // twice the 24 MiB given to the limited run.
    std::filesystem::resize_file(big, 48u << 20);
    const std::string small = WriteFile("small.psg", kOneFrame);
    // The limited run ends with a process exit status, so what it records is handed back as text
    // instead of being read from record_ afterwards.
    const LimitedRun run = RunWithAddressLimit(24u << 20, [&] {
        Play(big);
        Play(small);
        std::string report;
        for (const MessageBoxRequest& box : record_.boxes)
            report += box.caption + ": " + box.text + "\n";
        return report + std::to_string(record_.frames.size()) + " frames";
    });
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    // The single frame comes from the small song; the big one leaves just its box.
    EXPECT_EQ(run.report, "Not enough memory to read the file: " + big + "\n1 frames");
}

TEST_F(SongLoading, PsgSongClearsThePreviousSongsInfo) {
    AzxBuilder azx;
    azx.Tag(1, "Title").Tag(3, "1990").EndTags().Data().FrameEnd();
    Play(WriteFile("a.azx", azx.bytes));
    // Makes sure there is something to clear, or the empty text below would prove nothing.
    ASSERT_EQ(songinfo.title.Get(), "Title");
    Play(WriteFile("b.psg", kOneFrame));
    EXPECT_EQ(SongInfoText(),
              "Title: \nFrom: \nAuthor: \nTracker: \nYear: 0\nDuration: \nComments: ");
}

TEST_F(SongLoading, ShowSongInfoShowsTheTextUnderItsCaption) {
    AzxBuilder azx;
    azx.Tag(1, "T")
        .Tag(2, "A")
        .Tag(3, "1984")
        .Tag(4, "F")
        .Tag(0xFF, "C")
        .EndTags()
        .Data()
        .FrameEnd();
    Play(WriteFile("a.azx", azx.bytes));
    // Leaves ShowSongInfo's box as the only one to count.
    record_.boxes.clear();
    ShowSongInfo();
    ASSERT_EQ(record_.boxes.size(), 1u);
    // The text has its own order, not that of the tags: tag 4 (From) comes before tag 2 (Author).
    // Fields without a tag keep their label with nothing after it.
    EXPECT_EQ(record_.boxes[0].text,
              "Title: T\nFrom: F\nAuthor: A\nTracker: \nYear: 1984\nDuration: \nComments: C");
    EXPECT_EQ(record_.boxes[0].caption, "Current Song Info");
    EXPECT_EQ(record_.boxes[0].icon, BoxIcon::None);
}

TEST_F(SongLoading, SongThatRanToItsEndLeavesStopClearAndStoppedOneLeavesItSet) {
    Play(WriteFile("a.psg", PsgFile({0xFF, 0x00, 0x01, 0xFF, 0x00, 0x02})));
    EXPECT_EQ(session.stopflag.load(), 0);
    songframehooks.limit = 1;
    // Frames of the first song must not use up the limit of the second.
    songframehooks.count = 0;
    Play(WriteFile("b.psg", PsgFile({0xFF, 0x00, 0x01, 0xFF, 0x00, 0x02})));
    // The record runs on across both songs: two frames of the first and one of the second, which
    // is stopped after it.
    EXPECT_EQ(record_.frames.size(), 3u);
    EXPECT_EQ(session.stopflag.load(), 1);
}

TEST(SharedTextBound, CutsToItsBoundAndAtNul) {
    SharedText text;
    text.Set(std::string(300, 'x'));
    EXPECT_EQ(text.Get().size(), 255u);
    // The explicit length carries the text past its NUL; built from the literal alone, the view
    // would end there and the cut would go untested.
    text.Set(std::string_view("ab\0cd", 5));
    EXPECT_EQ(text.Get(), "ab");
    SharedText path{SharedText::kUnbounded};
    path.Set(std::string(1000, 'p'));
    EXPECT_EQ(path.Get().size(), 1000u); // a path is never cut
}

TEST(SharedTextThreads, ReaderSeesOnlyWholeTexts) {
    SharedText text;
    // Different letters and lengths make a mixture recognizable: a text half replaced, or with the
    // other's length, equals neither.
    const std::string a(255, 'a'), b(200, 'b');
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            text.Set(i % 2 ? a : b);
        done = true;
    });
    int torn = 0;
    while (!done) {
        const std::string seen = text.Get();
        // An empty text is allowed, since the reader may come before the first Set.
        if (!seen.empty() && seen != a && seen != b) ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
}

TEST(SongInfoThreads, InfoTextIsMadeOfWholeTexts) {
    // Set before the writer starts, so the reader cannot meet a path left by an earlier test and
    // count it as torn.
    nowplaying.Set("/even.psg");
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 5000; ++i) {
            songinfo.title.Set(i % 2 ? "odd title" : "even");
            songinfo.year = i;
            nowplaying.Set(i % 2 ? "/odd/path.psg" : "/even.psg");
        }
        done = true;
    });
    int torn = 0;
    while (!done) {
        const std::string info = SongInfoText();
        const std::string line = info.substr(0, info.find('\n'));
        // Just the title line is judged. A bare "Title: " is valid until the writer's first Set.
        if (line != "Title: odd title" && line != "Title: even" && line != "Title: ") ++torn;
        const std::string now = nowplaying.Get();
        if (now != "/odd/path.psg" && now != "/even.psg") ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
    // The song info is global and would otherwise keep this test's title and year for later tests.
    ClearSongInfo();
}

struct StepCase {
    double speed;
    std::vector<TempoStep> steps;
};

class StepRule : public ::testing::TestWithParam<StepCase> {};

// Each call adds the speed and the whole part decides the step. At 1.5 the first call gives Next
// and leaves 0.5; the second reaches 2.0 and gives SkipNext.
TEST_P(StepRule, FollowsTheAccumulator) {
    tempoaccumulator = 0.0;
    std::vector<TempoStep> steps;
    for (size_t i = 0; i < GetParam().steps.size(); ++i)
        steps.push_back(StepTempo(GetParam().speed));
    EXPECT_EQ(steps, GetParam().steps);
}

using enum TempoStep;
INSTANTIATE_TEST_SUITE_P(Speeds, StepRule,
                         ::testing::Values(StepCase{1.0, {Next, Next, Next}},
                                           StepCase{0.5, {Repeat, Next, Repeat, Next}},
                                           StepCase{2.0, {SkipNext, SkipNext}},
                                           StepCase{1.5, {Next, SkipNext, Next, SkipNext}},
                                           StepCase{0.0, {Repeat, Repeat, Repeat}}));

struct PositionCase {
    double speed;
    std::vector<uint32_t> frames; // frame indices played, starting with 0
};

class PositionRule : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PositionRule, TruncatesTheAccumulator) {
    tempoaccumulator = 0.0;
    // Frame 0 is played before the first advance, so the loop makes one call fewer than the list
    // has entries.
    std::vector<uint32_t> frames = {0};
    while (frames.size() < GetParam().frames.size())
        frames.push_back(AdvancePosition(GetParam().speed));
    EXPECT_EQ(frames, GetParam().frames);
}

// The index is the running sum cut to a whole number: 1.5, 3.0, 4.5 and 6.0 give 1, 3, 4 and 6.
// Ten additions of 0.1 end just below 1, so frame 1 comes with the eleventh. A negative speed
// stays at frame 0.
INSTANTIATE_TEST_SUITE_P(Speeds, PositionRule,
                         ::testing::Values(PositionCase{1.5, {0, 1, 3, 4, 6}},
                                           PositionCase{0.5, {0, 0, 1, 1, 2, 2}},
                                           PositionCase{0.1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
                                           PositionCase{-1.0, {0, 0, 0}}));

} // namespace
