// The VTX player through PlaySong: rejection, the header into SongInfo and nowplaying, the
// frame loop with all fourteen registers, the duration, the position rule and the stops.
#include "vtx_fixture.h"

#include "engine/capture.h"
#include "players/songframe.h"
#include "players/vtx_header.h"

#include <atomic>
#include <thread>

namespace {

// For up to 16 frames no two register and frame pairs share a value, so a swapped index shows:
// register 13 of frame 4 is 212, and nothing else is.
uint8_t Distinct(uint32_t r, uint32_t f) {
    return static_cast<uint8_t>(r * 16 + f);
}

// Register 0 carries the frame index: the frames a playback chose can be read back.
uint8_t FrameIndex(uint32_t r, uint32_t f) {
    // The index wraps after 256 frames, so longer songs could not be told apart by it.
    return static_cast<uint8_t>(r == 0 ? f : 0);
}

// declaredlength stays at -1, so the header states the true size of 14 * frames bytes.
VtxFixture SongOf(uint32_t frames, uint8_t (*value)(uint32_t, uint32_t) = Distinct) {
    VtxFixture fixture;
    fixture.unpacked = RegisterData(frames, value);
    return fixture;
}

using VtxPlay = VtxTest;

TEST_F(VtxPlay, CapitalAYIsRejectedBeforeAnythingIsMade) {
    VtxFixture fixture = SongOf(3);
    fixture.signature = "AY";
    // The title is there to prove that a refused header does not reach songinfo, which is checked
    // at the end.
    fixture.texts[0] = "Not shown";
    PlayFixture(fixture);
    EXPECT_EQ(Texts(), std::vector<std::string>{"not a valid .vtx file, aborting"});
    EXPECT_TRUE(frames_.empty());
    EXPECT_TRUE(vtxexchangehooks.lastfolder.empty()); // no exchange was begun
    EXPECT_TRUE(songinfo.title.Empty());
}

TEST_F(VtxPlay, EveryFrameWritesAllFourteenRegistersThenOneEmptyFrame) {
    const VtxFixture fixture = SongOf(5);
    PlayFixture(fixture);
    EXPECT_TRUE(Texts().empty());
    // Five frames of data render as six: the closing frame carries no register writes.
    ASSERT_EQ(frames_.size(), 6u);
    const std::vector<uint8_t> order = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    for (uint32_t f = 0; f < 5; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(frames_[f].regs, order);
        for (uint32_t r = 0; r < 14; ++r)
            EXPECT_EQ(frames_[f].values[r], Distinct(r, f));
    }
    EXPECT_TRUE(frames_[5].regs.empty());
    EXPECT_TRUE(stampsallzero_);
    EXPECT_EQ(session.stopflag.load(), 0);
    EXPECT_EQ(vtxexchangehooks.lastpolls >= 1, true); // unpacked by tarnok
    EXPECT_FALSE(std::filesystem::exists(vtxexchangehooks.lastfolder));
}

// No register data is a valid song, not an error: the loop has nothing to play and only the
// closing empty frame is rendered.
TEST_F(VtxPlay, ZeroFramesReadZeroDurationAndRenderOneEmptyFrame) {
    PlayFixture(SongOf(0));
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(songinfo.duration.Get(), "0:00");
    ASSERT_EQ(frames_.size(), 1u);
    EXPECT_TRUE(frames_[0].regs.empty());
}

struct DurationCase {
    uint32_t frames;
    const char* duration;
};

class VtxDuration : public VtxTest, public testing::WithParamInterface<DurationCase> {};

TEST_P(VtxDuration, IsWholeMinutesAndTwoDigitSeconds) {
    vtxexchangehooks.skip = true; // the in-process decoder suffices here
    // Only the number of frames matters here, and songframehooks.count gives it without an
    // observer storing up to 6051 frames.
    songframehooks.observer = nullptr;
    PlayFixture(SongOf(GetParam().frames));
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(songinfo.duration.Get(), GetParam().duration);
    EXPECT_EQ(songframehooks.count, GetParam().frames + 1u);
}

// Fifty frames make a second and the rest is dropped: 2999 frames are 59.98 s and read 0:59, while
// 6050 are 121 s and read 2:01. The pairs 49 and 50, 2999 and 3000 sit on either side of a step.
INSTANTIATE_TEST_SUITE_P(Vtx, VtxDuration,
                         testing::Values(DurationCase{1, "0:00"}, DurationCase{49, "0:00"},
                                         DurationCase{50, "0:01"}, DurationCase{2999, "0:59"},
                                         DurationCase{3000, "1:00"}, DurationCase{6050, "2:01"}),
                         [](const auto& p) { return std::to_string(p.param.frames) + "frames"; });

struct SpeedCase {
    const char* name;
    double speed;
    std::vector<uint8_t> played; // register 0 of each frame before the final empty one
};

class VtxSpeed : public VtxTest, public testing::WithParamInterface<SpeedCase> {};

// The position starts at 0 and grows by the speed after each frame; its whole part picks the
// frame, and the song ends once it reaches the frame count. At 1.5 the positions 0, 1.5, 3, 4.5,
// 6, 7.5 and 9 play frames 0, 1, 3, 4, 6, 7 and 9, and 10.5 is past the ten frames. At 20 only
// frame 0 is heard.
TEST_P(VtxSpeed, ChoosesFramesByThePositionRule) {
    PlayFixture(SongOf(10, FrameIndex), GetParam().speed);
    ASSERT_FALSE(frames_.empty());
    EXPECT_TRUE(frames_.back().regs.empty());
    std::vector<uint8_t> played;
    // The last entry is the closing empty frame, whose values.at(0) would throw, so the loop stops
    // before it.
    for (size_t i = 0; i + 1 < frames_.size(); ++i)
        played.push_back(frames_[i].values.at(0));
    EXPECT_EQ(played, GetParam().played);
}

INSTANTIATE_TEST_SUITE_P(Vtx, VtxSpeed,
                         testing::Values(SpeedCase{"Normal", 1.0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
                                         SpeedCase{"OneAndAHalf", 1.5, {0, 1, 3, 4, 6, 7, 9}},
                                         SpeedCase{"Half", 0.5, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4,
                                                                 5, 5, 6, 6, 7, 7, 8, 8, 9, 9}},
                                         SpeedCase{"Double", 2.0, {0, 2, 4, 6, 8}},
                                         SpeedCase{"AboveTheSong", 20.0, {0}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(VtxPlay, SpeedZeroRepeatsFrameZeroUntilStoppedFromAnotherThread) {
    std::atomic<uint32_t> rendered{0};
    // This keeps the observer from SetUp, which fills frames_, and the new one calls it before
    // counting.
    auto record = songframehooks.observer;
    songframehooks.observer = [&](const FrameEventQueue& queue) {
        record(queue);
        ++rendered;
    };
    const std::string path = WriteFile("still.vtx", VtxFile(SongOf(4, FrameIndex)));
    std::thread playback([&] { Play(path, 0.0); });
    // The wait looks only at the atomic counter. frames_ is being appended to by the playback
    // thread and must not be read until after the join.
    while (rendered < 25)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // At speed 0 the position never moves, so this flag is what ends the playback.
    session.stopflag = 1;
    playback.join();
    ASSERT_GE(frames_.size(), 25u);
    for (const FrameWrites& frame : frames_) {
        ASSERT_EQ(frame.values.size(), 14u); // a stop ends it without the final empty frame
        EXPECT_EQ(frame.values[0], 0);
    }
    EXPECT_EQ(session.stopflag.load(), 1); // the user's stop stays for the playlist to see
}

// For a song played on its own, a stop raised during the wait does not cancel it: all three frames
// and the closing one are rendered, and the flag is back at 0.
TEST_F(VtxPlay, StopWhileAwaitingTarnokIsClearedWhenTheOutputOpens) {
    vtxexchangehooks.onpoll = [](int, const std::string&) { session.stopflag = 1; };
    PlayFixture(SongOf(3));
    EXPECT_EQ(frames_.size(), 4u);
    EXPECT_EQ(session.stopflag.load(), 0);
}

// In a list the same stop is the user's Stop of the list: the song waiting for tarnok is not
// played to its end after it, whether more songs follow or it is the last.
TEST_F(VtxPlay, StopOfAListWhileAwaitingTarnokEndsThatSongToo) {
    const std::string a = WriteFile("a.vtx", VtxFile(SongOf(3)));
    const std::string b = WriteFile("b.vtx", VtxFile(SongOf(3)));
    vtxexchangehooks.onpoll = [](int, const std::string&) {
        session.stopflag = 1; // the dialog's Stop
        // Clearing playlistflag together with the stop is what sets this case apart from the
        // single song above, where the stop is forgotten.
        playlistflag = 0;
    };
    // The first list has another song after the stopped one; in the second the stopped song is the
    // last.
    for (const std::string& list : {a + "\n" + b + "\n", b + "\n"}) {
        frames_.clear();
        // Play goes through PlaySong, so a list needs its own sink set up here and taken away
        // before it goes out of scope.
        MemoryFrameSink sink;
        session.framesink = &sink;
        // The round before leaves the flag at 1, as checked below, so each list has to start with
        // it cleared.
        session.stopflag = 0;
        const std::string path =
            WriteFile("list.pl", std::vector<uint8_t>(list.begin(), list.end()));
        PlayPlaylist(path);
        session.framesink = nullptr;
        EXPECT_TRUE(frames_.empty()) << list;
        EXPECT_EQ(session.stopflag.load(), 1) << list;
        EXPECT_EQ(vtxexchangehooks.lastpolls, 1) << "the second song never started";
    }
    EXPECT_TRUE(Texts().empty());
}

TEST_F(VtxPlay, HeaderFillsSongInfoAndTheTitleReplacesNowPlaying) {
    VtxFixture fixture = SongOf(2);
    fixture.year = 1991;
    // The order is that of the file: title, author, from, tracker, comments.
    fixture.texts = {"Tune", "Someone", "A Game", "A Tracker", std::string(300, 'c')};
    PlayFixture(fixture);
    EXPECT_EQ(songinfo.year.load(), 1991);
    EXPECT_EQ(songinfo.title.Get(), "Tune");
    EXPECT_EQ(songinfo.author.Get(), "Someone");
    EXPECT_EQ(songinfo.from.Get(), "A Game");
    EXPECT_EQ(songinfo.tracker.Get(), "A Tracker");
    EXPECT_EQ(songinfo.comments.Get(), std::string(255, 'c')); // cut to 255 characters
    EXPECT_EQ(nowplaying.Get(), "Tune");
    EXPECT_EQ(frames_.size(), 3u);
}

// Only a title that is not empty replaces the path in nowplaying; the other texts still reach
// songinfo.
TEST_F(VtxPlay, EmptyTitleLeavesNowPlayingOnThePath) {
    VtxFixture fixture = SongOf(1);
    fixture.texts = {"", "Someone", "", "", ""};
    const std::string path = WriteFile("untitled.vtx", VtxFile(fixture));
    Play(path);
    EXPECT_EQ(nowplaying.Get(), path);
    EXPECT_EQ(songinfo.author.Get(), "Someone");
}

TEST_F(VtxPlay, LengthNotAMultipleOfFourteenIsInvalid) {
    VtxFixture fixture;
    // Fifteen bytes are one whole frame of 14 registers and one byte over. The song is refused
    // before a duration is set, and stopflag stays 0 because this is not a user's stop.
    fixture.unpacked = std::vector<uint8_t>(15, 7);
    PlayFixture(fixture);
    EXPECT_EQ(Texts(), std::vector<std::string>{"invalid length"});
    EXPECT_TRUE(frames_.empty());
    EXPECT_TRUE(songinfo.duration.Empty());
    EXPECT_EQ(session.stopflag.load(), 0);
}

TEST_F(VtxPlay, LengthAboveTheBoundIsRefusedBeforeAnyAllocation) {
    VtxFixture fixture = SongOf(1);
    // Adding 14 keeps the length a multiple of fourteen, so it is the bound that refuses it and
    // not the check for whole frames. The file itself holds just one packed frame; the header's
    // number alone is enough.
    fixture.declaredlength = int64_t{kVtxMaxUnpacked} + 14;
    fixture.texts[0] = "Huge";
    PlayFixture(fixture);
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "the register data is too long (60480014 bytes, at most 60480000), "
                           "aborting"});
    EXPECT_TRUE(frames_.empty());
    EXPECT_TRUE(vtxexchangehooks.lastfolder.empty());
    EXPECT_EQ(songinfo.title.Get(), "Huge"); // the metadata is still shown
}

// {00 01 09}: a stream whose first table is corrupt (both decoders reject it).
const std::vector<uint8_t> kBadTableStream = {0x00, 0x01, 0x09};

TEST_F(VtxPlay, BadTableInProcessEndsTheSongAndTheNextOnePlays) {
    vtxexchangehooks.skip = true;
    VtxFixture fixture = SongOf(2);
    fixture.packed = kBadTableStream;
    fixture.packedgiven = true;
    PlayFixture(fixture, 1.0, "bad.vtx");
    EXPECT_EQ(Texts(), std::vector<std::string>{"Bad table"});
    EXPECT_TRUE(frames_.empty());
    // frames_ is not cleared in between, so the 3 frames also confirm that the bad song added
    // none: two of data and the closing one.
    PlayFixture(SongOf(2), 1.0, "good.vtx");
    EXPECT_EQ(frames_.size(), 3u);
}

TEST_F(VtxPlay, BadTableFailsInTarnokToo) {
    // All ten polls pass without output, so a short step keeps the test quick.
    vtxexchangehooks.pollms = 2;
    VtxFixture fixture = SongOf(2);
    fixture.packed = kBadTableStream;
    fixture.packedgiven = true;
    PlayFixture(fixture);
    // The order of the boxes shows the path taken: first the exchange gives up, then the
    // in-process decoder gets the same stream and fails on its table.
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"Couldn't open the uncompressed file", "Bad table"}));
    EXPECT_EQ(vtxexchangehooks.lastpolls, 10);
    EXPECT_TRUE(frames_.empty());
    EXPECT_FALSE(std::filesystem::exists(vtxexchangehooks.lastfolder));
}

} // namespace
