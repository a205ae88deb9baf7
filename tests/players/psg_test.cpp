// The PSG player: frame groups, pauses, stray bytes, the step rule and the signature test.
#include "player_fixture.h"

namespace {

// Plays hand-built PSG byte streams and compares the register writes of the rendered frames with a
// written-out timeline. PsgFile puts the file header before a stream, WriteFile stores the result,
// Play runs it, and the fixture's record_ gathers frames, boxes and progress for the checks.
// Streams that differ just in bytes and speed are rows of one table with a shared test body.
// Progress, refusal, overflow and stopping have tests of their own, because they look at more than
// the frames.
struct PsgCase {
    const char* name;
    // In these cases 0xFF opens a group, a register number is followed by its value, and 0xFE n
    // pauses for 4 * n frames: 0xFE 0x80 gives 128 * 4 = 512.
    std::vector<uint8_t> stream;
    double speed;
    std::vector<Frame> frames; // the writes of every rendered frame
};

// A frame that is rendered without any write, which is not the same as no frame: pauses and stray
// bytes still take up time.
const Frame kNone{};
Frame W(uint8_t reg, uint8_t value) {
    return {{reg, value, 0}};
}
std::vector<Frame> Repeat(const Frame& frame, size_t times) {
    return std::vector<Frame>(times, frame);
}
// Flattens the parts in order, so a case reads as a timeline. The half speed case gives 1 + 4 + 1
// + 4 + 2 = 12 frames, since the repeated group brings its pause along.
std::vector<Frame> Join(std::initializer_list<std::vector<Frame>> parts) {
    std::vector<Frame> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// PlayerTest already is a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would add a second testing::Test base.
class PsgStream : public PlayerTest, public ::testing::WithParamInterface<PsgCase> {};

TEST_P(PsgStream, RendersTheExpectedFrames) {
    const PsgCase& c = GetParam();
    Play(WriteFile("song.psg", PsgFile(c.stream)), c.speed);
    EXPECT_TRUE(record_.boxes.empty());
    // Stops on a wrong count, before lists of up to 1021 frames are compared.
    ASSERT_EQ(record_.frames.size(), c.frames.size());
    EXPECT_EQ(record_.frames, c.frames);
}

// A pause of zero renders no frame and also drops the 0/5 write queued before it, so 1/7 is left
// alone in its frame. At double speed a group that is passed over takes its pause along: 0xFE 0x05
// adds none of its 20 frames.
INSTANTIATE_TEST_SUITE_P(
    Cases, PsgStream,
    ::testing::Values(
        // The closing 0xFF, as the last byte of the data, is a frame group of its own: 22.
        PsgCase{"PauseInsideFrame",
                {0xFF, 0x00, 0x05, 0xFE, 0x05, 0xFF},
                1.0,
                Join({{W(0, 5)}, Repeat(kNone, 21)})},
        PsgCase{"LongPauseIsUnsigned", {0xFE, 0x80}, 1.0, Repeat(kNone, 512 + 1)},
        PsgCase{"LongestPause", {0xFE, 0xFF}, 1.0, Repeat(kNone, 1020 + 1)},
        PsgCase{"PauseAsLastByteIsZero", {0xFE}, 1.0, Repeat(kNone, 1)},
        PsgCase{"StrayBytesBeforeFirstMarker",
                {0x00, 0x05, 0xFF, 0x01, 0x02},
                1.0,
                {kNone, kNone, W(1, 2)}},
        PsgCase{"PauseOfZeroDropsQueuedWrites",
                {0xFF, 0x00, 0x05, 0xFE, 0x00, 0x01, 0x07},
                1.0,
                {W(1, 7)}},
        PsgCase{"WriteWithoutValueIsStray", {0xFF, 0x00}, 1.0, {kNone, kNone}},
        PsgCase{
            "HighRegistersQueued", {0xFF, 0x0E, 0x01, 0x10, 0x02}, 1.0, {{{14, 1, 0}, {16, 2, 0}}}},
        PsgCase{"NoCodeBytesPassedOverInFrame", {0xFF, 0x20, 0x00, 0x03}, 1.0, {W(0, 3)}},
        PsgCase{
            "HalfSpeedPlaysEveryGroupTwice",
            {0xFF, 0x00, 0x01, 0xFE, 0x01, 0xFF, 0x00, 0x02},
            0.5,
            Join({{W(0, 1)}, Repeat(kNone, 4), {W(0, 1)}, Repeat(kNone, 4), {W(0, 2), W(0, 2)}})},
        PsgCase{"DoubleSpeedPassesOverEveryOtherFrame",
                {0xFF, 0x00, 0x01, 0xFF, 0x00, 0x02, 0xFF, 0x00, 0x03},
                2.0,
                {W(0, 1), W(0, 3)}},
        PsgCase{"DoubleSpeedSkipsPauseBehindPassedMarker",
                {0xFF, 0x00, 0x01, 0xFF, 0xFE, 0x05, 0x00, 0x02, 0xFF, 0x00, 0x03},
                2.0,
                {W(0, 1), W(0, 3)}},
        // Ten additions of 0.1 stay just below 1.0: the first frame plays 11 times.
        PsgCase{"TenthSpeedRepeats11Then10",
                {0xFF, 0x00, 0x01, 0xFF, 0x00, 0x02},
                0.1,
                Join({Repeat(W(0, 1), 11), Repeat(W(0, 2), 10)})}),
    [](const auto& c) { return std::string(c.param.name); });

using PsgPlayer = PlayerTest;

TEST_F(PsgPlayer, ProgressStaysBelow100AtTheEnd) {
    std::vector<uint8_t> stream;
    for (int i = 0; i < 200; ++i)
        stream.insert(stream.end(), {0xFF, 0x00, static_cast<uint8_t>(i)});
    Play(WriteFile("song.psg", PsgFile(stream)));
    // One progress value is recorded per rendered frame, here one for each group.
    ASSERT_EQ(record_.progress.size(), 200u);
    EXPECT_EQ(record_.progress.front(), 0u);
    // Last group starts at data offset 597 of a 616-byte file.
    EXPECT_EQ(record_.progress.back(), 597u * 100 / 616);
    EXPECT_LT(session.progresspercent.load(), 100u);
}

TEST_F(PsgPlayer, WrongSignatureIsRejectedWithItsBox) {
    std::vector<uint8_t> file = PsgFile({0xFF, 0x00, 0x01});
    // The rest of the file stays valid, so the signature alone can cause the refusal.
    file[0] = 'p';
    Play(WriteFile("song.psg", file));
    EXPECT_TRUE(record_.frames.empty());
    ASSERT_EQ(record_.boxes.size(), 1u);
    EXPECT_EQ(record_.boxes[0].text, "don't think it's PSG file, aborting");
    EXPECT_FALSE(record_.boxes[0].hascaption);
}

// A song without data is no error: unlike a wrong signature, it shows no box.
TEST_F(PsgPlayer, HeaderOnlyRendersNothing) {
    Play(WriteFile("song.psg", PsgFile({})));
    EXPECT_TRUE(record_.frames.empty());
    EXPECT_TRUE(record_.boxes.empty());
}

TEST_F(PsgPlayer, FrameOverQueueSizeKeepsTheFirst10000Writes) {
    std::vector<uint8_t> stream = {0xFF};
    for (uint32_t i = 0; i < kMaxEvents + 5; ++i)
        stream.insert(stream.end(), {0x08, static_cast<uint8_t>(i)});
    Play(WriteFile("song.psg", PsgFile(stream)));
    ASSERT_EQ(record_.frames.size(), 1u);
    ASSERT_EQ(record_.frames[0].size(), kMaxEvents);
    // The values wrap as bytes: write 9999 carries 9999 % 256 = 15. Had the five surplus writes
    // pushed out older ones, the last value would be 20.
    EXPECT_EQ(record_.frames[0].back().value, static_cast<uint8_t>(kMaxEvents - 1));
}

// At speed 0 the second group is never reached and the song has no end of its own, so the test
// would not finish without the frame limit.
TEST_F(PsgPlayer, ZeroSpeedRepeatsTheFirstGroupUntilStopped) {
    songframehooks.limit = 50; // stands in for the user's Stop
    Play(WriteFile("song.psg", PsgFile({0xFF, 0x00, 0x01, 0xFF, 0x00, 0x02})), 0.0);
    EXPECT_EQ(record_.frames, Repeat(W(0, 1), 50));
    EXPECT_EQ(session.stopflag.load(), 1); // a Stop stays set after the song
}

// The pause alone would last 1020 frames, so 11 frames show that a stop takes effect within a
// pause and not just after it.
TEST_F(PsgPlayer, StopEndsALongPauseEarly) {
    songframehooks.limit = 10;
    Play(WriteFile("song.psg", PsgFile({0xFE, 0xFF, 0xFF, 0x00, 0x01})));
    EXPECT_EQ(record_.frames.size(), 11u); // the pause ends at 10, its group still renders once
}

} // namespace
