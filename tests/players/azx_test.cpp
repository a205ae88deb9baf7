// The AZX player: tags, the block scan, stamped writes, pauses, the step rule, bad records.
#include "player_fixture.h"

#include "players/azx.h"

namespace {

using AzxPlayer = PlayerTest;

// Keeps the brace lists inside parentheses; without them the preprocessor would split the
// arguments of EXPECT_EQ at their commas.
Frame Writes(std::initializer_list<Write> writes) {
    return Frame(writes);
}

// The tags come in mixed order with the title last, so they must be filed by number and not by
// place. The blank before 1987 must not spoil the year, and the fields that got no tag stay empty.
TEST_F(AzxPlayer, TagsFillSongInfoAndNowPlaying) {
    AzxBuilder azx;
    azx.Tag(2, "Composer").Tag(3, " 1987").Tag(4, "Some Game").Tag(0xFF, "notes").Tag(1, "Tune");
    azx.EndTags().Data().Write(0, 8, 15).FrameEnd();
    Play(WriteFile("song.azx", azx.bytes));
    EXPECT_EQ(songinfo.title.Get(), "Tune");
    EXPECT_EQ(songinfo.author.Get(), "Composer");
    EXPECT_EQ(songinfo.year.load(), 1987);
    EXPECT_EQ(songinfo.from.Get(), "Some Game");
    EXPECT_EQ(songinfo.comments.Get(), "notes");
    EXPECT_EQ(songinfo.tracker.Get(), "");
    EXPECT_EQ(songinfo.duration.Get(), "");
    EXPECT_EQ(nowplaying.Get(), "Tune");
    EXPECT_EQ(record_.frames, std::vector<Frame>{Writes({{8, 15, 0}})});
}

struct TitleCase {
    const char* name;
    std::vector<std::pair<uint8_t, std::string>> tags;
    const char* title;
};

class AzxTitle : public PlayerTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(AzxTitle, FollowsTagOrder) {
    AzxBuilder azx;
    for (const auto& [tag, text] : GetParam().tags)
        azx.Tag(tag, text);
    azx.EndTags().Data().FrameEnd();
    Play(WriteFile("song.azx", azx.bytes));
    EXPECT_EQ(songinfo.title.Get(), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AzxTitle,
    ::testing::Values(TitleCase{"TitleAfterOtherReplacesIt", {{9, "other"}, {1, "title"}}, "title"},
                      TitleCase{"OtherAfterTitleIsIgnored", {{1, "title"}, {9, "other"}}, "title"},
                      TitleCase{"OtherStandsInForTitle", {{9, "other"}, {7, "second"}}, "other"}),
    [](const auto& c) { return std::string(c.param.name); });

struct YearCase {
    const char* text;
    int32_t year;
};

class AzxYear : public ::testing::TestWithParam<YearCase> {};

TEST_P(AzxYear, TakesTheLeadingNumber) {
    EXPECT_EQ(ParseYear(GetParam().text), GetParam().year);
}

// Blanks and a sign may lead, digits count up to the first other character, and no digits at all
// give 0. Numbers beyond 32 bits clamp to the nearest limit; the lowest one is written as a
// subtraction because 2147483648 does not fit a 32-bit int.
INSTANTIATE_TEST_SUITE_P(Cases, AzxYear,
                         ::testing::Values(YearCase{"1999a", 1999}, YearCase{"abc", 0},
                                           YearCase{"", 0}, YearCase{"  -12", -12},
                                           YearCase{"+7", 7}, YearCase{"99999999999", 2147483647},
                                           YearCase{"-99999999999", -2147483647 - 1}));

TEST_F(AzxPlayer, DataBlockBeforeAnyInfoBlockReadsNoTags) {
    AzxBuilder azx;
    // A 0x10 can open an info block, but behind the 0x15 it must be read as data: here it is the
    // top byte of the stamp 0x10000000, followed by register 3 and value 4.
    azx.Raw({0x15, 0x10, 0x00, 0x00, 0x00, 0x03, 0x04}).FrameEnd();
    Play(WriteFile("song.azx", azx.bytes));
    EXPECT_EQ(songinfo.title.Get(), "");
    EXPECT_EQ(nowplaying.Get(), (dir_ / "song.azx").string()); // keeps the path
    EXPECT_EQ(record_.frames, std::vector<Frame>{Writes({{3, 4, 0x10000000}})});
}

TEST_F(AzxPlayer, BadRegisterByteShowsItsOffsetAndResumesThreeBytesIn) {
    AzxBuilder azx;
    azx.Raw(std::vector<uint8_t>(100 - 11, 0x00)); // no 0x10 or 0x15 before offset 99
    azx.bytes.back() = 0x15;                       // the data block begins at offset 100
    // Fills offsets 100 to 105 with 00 00 12 34 20 07, so the bad register 0x20 sits at 104, the
    // offset the box must show.
    azx.Write(0x1234, 0x20, 0x07);
    ASSERT_EQ(azx.bytes.size(), 106u);
    Play(WriteFile("song.azx", azx.bytes));
    // Reading resumes at 103: 34 20 07 are the start of a record cut short by the end.
    ASSERT_EQ(record_.boxes.size(), 1u);
    EXPECT_EQ(record_.boxes[0].text, "offset: 104, [001234] [20] [07]");
    EXPECT_FALSE(record_.boxes[0].hascaption);
    EXPECT_TRUE(record_.frames.empty());
}

TEST_F(AzxPlayer, WrongSignatureIsRejectedWithItsBox) {
    AzxBuilder azx;
    azx.Data().FrameEnd();
    // Differs from the right byte in case alone, so the signature has to match exactly.
    azx.bytes[0] = 'z';
    Play(WriteFile("song.azx", azx.bytes));
    ASSERT_EQ(record_.boxes.size(), 1u);
    EXPECT_EQ(record_.boxes[0].text, "not a valid .azx file, aborting");
    EXPECT_TRUE(record_.frames.empty());
}

struct RecordCase {
    const char* name;
    std::vector<uint8_t> data; // behind the 0x15
    double speed;
    std::vector<Frame> frames;
};

// Lets the builder encode the records, then cuts off its 11-byte header. build must not call
// Data(), because the test puts the 0x15 in front itself.
std::vector<uint8_t> Records(const std::function<void(AzxBuilder&)>& build) {
    AzxBuilder azx;
    build(azx);
    return std::vector<uint8_t>(azx.bytes.begin() + 11, azx.bytes.end());
}

const Frame kNone{};
// The fields are register, value, stamp, while AzxBuilder::Write takes the stamp first: kA is what
// Write(100, 8, 1) puts in the file.
const Write kA{8, 1, 100}, kB{8, 2, 200}, kC{8, 3, 300};

class AzxRecords : public PlayerTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(AzxRecords, RenderTheExpectedFrames) {
    AzxBuilder azx;
    azx.Data().Raw(GetParam().data);
    Play(WriteFile("song.azx", azx.bytes), GetParam().speed);
    EXPECT_TRUE(record_.boxes.empty());
    EXPECT_EQ(record_.frames, GetParam().frames);
}

// Pause(3) and a frame end give four frames: the first holds the queued write, two are empty, and
// the frame end adds its own empty one. Pause(0) renders nothing yet clears the queue, so kA is
// lost and kB's frame stands alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, AzxRecords,
    ::testing::Values(
        RecordCase{"WritesKeepTheirStampsAndOrder",
                   Records([](AzxBuilder& a) { a.Write(200, 8, 2).Write(100, 8, 1).FrameEnd(); }),
                   1.0,
                   {Writes({kB, kA})}},
        RecordCase{"PauseRendersQueuedWritesInItsFirstFrame",
                   Records([](AzxBuilder& a) { a.Write(100, 8, 1).Pause(3).FrameEnd(); }),
                   1.0,
                   {Writes({kA}), kNone, kNone, kNone}},
        RecordCase{
            "PauseOfZeroDropsQueuedWrites",
            Records([](AzxBuilder& a) { a.Write(100, 8, 1).Pause(0).Write(200, 8, 2).FrameEnd(); }),
            1.0,
            {Writes({kB})}},
        RecordCase{"WritesAfterLastFrameEndAreNotRendered",
                   Records([](AzxBuilder& a) { a.Write(100, 8, 1).FrameEnd().Write(200, 8, 2); }),
                   1.0,
                   {Writes({kA})}},
        RecordCase{"CutShortRecordEndsTheSong",
                   Records([](AzxBuilder& a) {
                       // The three zeros begin a new stamp, so the 0xFF behind them is its fourth
                       // byte and not a frame end. The record has four of its six bytes, and the
                       // song ends with no further frame and no box.
                       a.Write(100, 8, 1).FrameEnd().Raw({0, 0, 0}).FrameEnd();
                   }),
                   1.0,
                   {Writes({kA})}},
        RecordCase{"HalfSpeedRendersEveryFrameTwiceEmptyOnesToo",
                   Records([](AzxBuilder& a) {
                       a.Write(100, 8, 1).FrameEnd().FrameEnd().Write(200, 8, 2).FrameEnd();
                   }),
                   0.5,
                   {Writes({kA}), Writes({kA}), kNone, kNone, Writes({kB}), Writes({kB})}},
        RecordCase{"DoubleSpeedPassesOverEveryOtherFrame",
                   Records([](AzxBuilder& a) {
                       // The pause must neither render a frame nor use up the turn to be passed
                       // over: that falls to kB's frame, and kC's plays. Counting the pause as
                       // five frames would give kA, two empty frames and kB; counting it as one
                       // would give kA and kB.
                       a.Write(100, 8, 1)
                           .FrameEnd()
                           .Pause(5)
                           .Write(200, 8, 2)
                           .FrameEnd()
                           .Write(300, 8, 3)
                           .FrameEnd();
                   }),
                   2.0,
                   {Writes({kA}), Writes({kC})}},
        RecordCase{"TenthSpeedRepeats11Then10", Records([](AzxBuilder& a) {
                       a.Write(100, 8, 1).FrameEnd().Write(200, 8, 2).FrameEnd();
                   }),
                   0.1,
                   [] {
                       // Ten additions of 0.1 in double arithmetic end just short of 1, so a
                       // running total gets there at the eleventh. The surplus of about 0.1 that
                       // is carried over makes ten enough for the second frame.
                       std::vector<Frame> f(11, Writes({kA}));
                       f.insert(f.end(), 10, Writes({kB}));
                       return f;
                   }()}),
    [](const auto& c) { return std::string(c.param.name); });

// Renders one AZX frame that turns channel A's fixed volume up at the given stamp.
std::vector<uint8_t> LoudFrameAt(uint32_t stamp) {
    AzxBuilder azx;
    azx.Data().Write(0, 0, 50).Write(0, 1, 0).Write(0, 7, 0x3E); // tone A on, short period
    // Channel B's write is stamped 0 but queued behind the one under test, so the frame also shows
    // whether a late write holds back those that follow it.
    azx.Write(stamp, 8, 15).Write(0, 9, 15).FrameEnd();
    return azx.bytes;
}

TEST_F(AzxPlayer, WriteStampedAtOrPastFrameEndIsNeverApplied) {
    // Each Play replaces record_.pcm, so the bytes are copied out before the next song.
    Play(WriteFile("quiet.azx", LoudFrameAt(kFrameTicks)));
    const std::vector<uint8_t> late = record_.pcm;
    Play(WriteFile("later.azx", LoudFrameAt(kFrameTicks + 5000)));
    const std::vector<uint8_t> later = record_.pcm;
    // The same frame with channel B's write removed: what must sound when none after it apply.
    AzxBuilder silent;
    silent.Data().Write(0, 0, 50).Write(0, 1, 0).Write(0, 7, 0x3E).FrameEnd();
    Play(WriteFile("silent.azx", silent.bytes));
    // Two empty buffers would compare equal and prove nothing.
    ASSERT_FALSE(late.empty());
    EXPECT_EQ(late, record_.pcm);
    EXPECT_EQ(later, record_.pcm);
    // The counter-check: with stamp 0 the same writes must change the output, or the equalities
    // above would hold for any stamp.
    Play(WriteFile("loud.azx", LoudFrameAt(0)));
    EXPECT_NE(late, record_.pcm);
}

} // namespace
