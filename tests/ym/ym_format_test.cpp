// The YM formats read from their unpacked bytes: every signature, both layouts, the loop
// frame, the header fields and every bound.
#include "ym_fixture.h"

#include "players/ym_format.h"

#include <functional>

namespace {

YmStatus Read(const std::vector<uint8_t>& data, YmSong& song) {
    return ReadYm(data.data(), static_cast<uint32_t>(data.size()), song);
}

// Register r of frame f holds r * 16 + f, so with up to 16 frames each byte of the dump is unique
// and a swapped or shifted index shows: r2 of frame 3 is 35.
YmFrames Numbered(uint32_t n, uint32_t registers) {
    YmFrames frames(n, std::vector<uint8_t>(registers));
    for (uint32_t f = 0; f < n; ++f)
        for (uint32_t r = 0; r < registers; ++r)
            frames[f][r] = static_cast<uint8_t>(r * 16 + f);
    return frames;
}

struct LayoutCase {
    const char* signature;
    bool interleaved;
    YmKind kind;
    uint32_t registers;
};

class YmLayout : public testing::TestWithParam<LayoutCase> {};

// Writes the same numbered frames in each signature's own layout and reads them back through
// YmRegister, which has to hide whether the bytes lie by register or by frame.
TEST_P(YmLayout, EveryRegisterOfEveryFrameReadsBack) {
    const LayoutCase& c = GetParam();
    YmFixture f;
    f.signature = c.signature;
    f.interleaved = c.interleaved;
    f.frames = Numbered(5, c.registers);
    f.loop = 3;
    const std::vector<uint8_t> data = YmData(f);
    YmSong song;
    ASSERT_EQ(Read(data, song), YmStatus::Ok);
    EXPECT_EQ(song.kind, c.kind);
    EXPECT_EQ(song.frames, 5u);
    EXPECT_EQ(song.registers, c.registers);
    EXPECT_EQ(song.interleaved, c.interleaved);
    for (uint32_t fr = 0; fr < 5; ++fr)
        for (uint32_t r = 0; r < c.registers; ++r)
            ASSERT_EQ(YmRegister(song, fr, r), r * 16 + fr) << fr << " " << r;
    // The fixture asks for loop frame 3 every time, but YM2! and YM3! have no place to store it,
    // so there it reads as 0.
    const bool hasloop = c.kind != YmKind::Ym2 && c.kind != YmKind::Ym3;
    EXPECT_EQ(song.loopframe, hasloop ? 3u : 0u);
    EXPECT_EQ(std::string(YmKindName(song.kind)), c.signature);
}

INSTANTIATE_TEST_SUITE_P(Signatures, YmLayout,
                         testing::Values(LayoutCase{"YM2!", true, YmKind::Ym2, 14},
                                         LayoutCase{"YM3!", true, YmKind::Ym3, 14},
                                         LayoutCase{"YM3b", true, YmKind::Ym3b, 14},
                                         LayoutCase{"YM4!", true, YmKind::Ym4, 16},
                                         LayoutCase{"YM5!", true, YmKind::Ym5, 16},
                                         LayoutCase{"YM5!", false, YmKind::Ym5, 16},
                                         LayoutCase{"YM6!", true, YmKind::Ym6, 16},
                                         LayoutCase{"YM6!", false, YmKind::Ym6, 16}));

TEST(YmFormat, Ym5HeaderFieldsTextsAndDrums) {
    YmFixture f;
    f.frames = QuietFrames(4);
    f.clock = 1000000;
    f.rate = 200;
    f.loop = 2;
    // Bit 2 marks the drums as 4-bit samples; bit 0 is the interleave flag, which YmData sets
    // anyway.
    f.attributes = 1 | 4;
    // The empty drum in the middle takes up only its 4 size bytes; the third drum reads right only
    // if the reader steps on by each stored size.
    f.drums = {{1, 2, 3}, {}, {9}};
    f.title = "T";
    f.author = "";
    f.comment = "C c";
    YmSong song;
    const std::vector<uint8_t> data = YmData(f);
    ASSERT_EQ(Read(data, song), YmStatus::Ok);
    EXPECT_EQ(song.clock, 1000000u);
    EXPECT_EQ(song.rate, 200u);
    EXPECT_EQ(song.loopframe, 2u);
    EXPECT_TRUE(song.fourbitdrums);
    EXPECT_FALSE(song.signeddrums);
    ASSERT_EQ(song.drums.size(), 3u);
    EXPECT_EQ(song.drums[0].size, 3u);
    EXPECT_EQ(song.drums[0].data[2], 3);
    EXPECT_EQ(song.drums[1].size, 0u);
    EXPECT_EQ(song.drums[2].data[0], 9);
    EXPECT_EQ(song.title, "T");
    EXPECT_EQ(song.author, "");
    EXPECT_EQ(song.comment, "C c");
    // The clock occupies bytes 22 to 25: 26 bytes are just enough to read it, and with 25 the
    // default is returned.
    EXPECT_EQ(PeekYmClock(data.data(), 26), 1000000u);
    EXPECT_EQ(PeekYmClock(data.data(), 25), kYmDefaultClock); // the field not reached
}

// change edits the fixture before its bytes are made, so the file stays consistent; damage edits
// the finished bytes, to get what YmData would not write. Either may be null.
struct FieldCase {
    const char* name;
    std::function<void(YmFixture&)> change;
    std::function<void(std::vector<uint8_t>&)> damage;
    YmStatus expected;
};

class YmFields : public testing::TestWithParam<FieldCase> {};

TEST_P(YmFields, ReadAsExpected) {
    const FieldCase& c = GetParam();
    YmFixture f;
    // Unless a case changes the fixture, the file is 161 bytes: the fixed header up to 34, one
    // drum up to 40, the texts up to 61, 96 bytes of frames and the end marker. The offsets in the
    // damage functions rely on this layout.
    f.frames = QuietFrames(6);
    f.drums = {{0x80, 0x90}};
    if (c.change) c.change(f);
    std::vector<uint8_t> data = YmData(f);
    if (c.damage) c.damage(data);
    YmSong song;
    EXPECT_EQ(Read(data, song), c.expected);
}

// Overwrites four bytes in place, high byte first as the YM header has them; at + 4 must not pass
// the end of d.
void SetBe32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        d[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The cases are values at or next to a limit, and damaged sizes or signatures. A count or size too
// large for the file has to come back as Truncated, even 0xFFFFFFFF frames, whose byte total does
// not fit 32 bits. Bytes beyond the frames and an absent end marker are accepted.
INSTANTIATE_TEST_SUITE_P(
    Bounds, YmFields,
    testing::Values(
        FieldCase{"NoEndMarker", [](YmFixture& f) { f.end = false; }, nullptr, YmStatus::Ok},
        FieldCase{"BytesAfterTheFrames", nullptr, [](auto& d) { d.resize(d.size() + 16); },
                  YmStatus::Ok},
        FieldCase{"FramesCutShort", [](YmFixture& f) { f.end = false; },
                  [](auto& d) { d.pop_back(); }, YmStatus::Truncated},
        FieldCase{"FrameCountHuge", nullptr, [](auto& d) { SetBe32(d, 12, 0xFFFFFFFF); },
                  YmStatus::Truncated},
        FieldCase{"DrumCountHuge", nullptr, [](auto& d) { d[20] = d[21] = 0xFF; },
                  YmStatus::Truncated},
        FieldCase{"DrumSizePastTheEnd", nullptr, [](auto& d) { SetBe32(d, 34, 0x7FFFFFFF); },
                  YmStatus::Truncated},
        FieldCase{"TextWithoutItsNul",
                  [](YmFixture& f) {
                      // Without frames and end marker the comment's NUL is the last byte, so
                      // removing one byte leaves just that text unterminated.
                      f.frames.clear();
                      f.end = false;
                  },
                  [](auto& d) { d.pop_back(); }, YmStatus::Truncated},
        FieldCase{"HeaderCutShort", nullptr, [](auto& d) { d.resize(30); }, YmStatus::Truncated},
        FieldCase{"NoCheckString", nullptr, [](auto& d) { d[5] = 'E'; }, YmStatus::BadCheck},
        FieldCase{"ClockZeroIsTwoMegahertz", [](YmFixture& f) { f.clock = 0; }, nullptr,
                  YmStatus::Ok},
        FieldCase{"ClockTooLow", [](YmFixture& f) { f.clock = 99999; }, nullptr,
                  YmStatus::BadClock},
        FieldCase{"ClockTooHigh", [](YmFixture& f) { f.clock = 8000001; }, nullptr,
                  YmStatus::BadClock},
        FieldCase{"RateZeroIsFifty", [](YmFixture& f) { f.rate = 0; }, nullptr, YmStatus::Ok},
        FieldCase{"RateAtItsBound", [](YmFixture& f) { f.rate = 1000; }, nullptr, YmStatus::Ok},
        FieldCase{"RateAboveItsBound", [](YmFixture& f) { f.rate = 1001; }, nullptr,
                  YmStatus::BadRate},
        FieldCase{"TrackerYmt2", nullptr,
                  [](auto& d) {
                      // Turns "YM5!" into "YMT2"; the rest remains a good YM5! body, so the
                      // signature alone decides.
                      d[2] = 'T';
                      d[3] = '2';
                  },
                  YmStatus::Tracker},
        FieldCase{"TrackerYmt1", nullptr,
                  [](auto& d) {
                      d[2] = 'T';
                      d[3] = '1';
                  },
                  YmStatus::Tracker},
        FieldCase{"SampleMix1", nullptr,
                  [](auto& d) {
                      d[0] = 'M';
                      d[1] = 'I';
                      d[2] = 'X';
                      d[3] = '1';
                  },
                  YmStatus::Tracker},
        FieldCase{"UnknownYm7", nullptr, [](auto& d) { d[2] = '7'; }, YmStatus::Unknown},
        FieldCase{"ShorterThanASignature", nullptr, [](auto& d) { d.resize(3); },
                  YmStatus::Unknown}),
    [](const testing::TestParamInfo<FieldCase>& p) { return std::string(p.param.name); });

TEST(YmFormat, LoopFramePastTheEndReadsAsZero) {
    for (const char* signature : {"YM3b", "YM5!"}) {
        SCOPED_TRACE(signature);
        YmFixture f;
        f.signature = signature;
        f.frames = QuietFrames(4, signature[2] == '3' ? 14 : 16);
        // Four frames are numbered 0 to 3, so 4 is the first value out of range. The song still
        // loads, with its loop at the start.
        f.loop = 4;
        YmSong song;
        ASSERT_EQ(Read(YmData(f), song), YmStatus::Ok);
        EXPECT_EQ(song.loopframe, 0u);
    }
}

TEST(YmFormat, OldFormatsDropAPartialLastFrame) {
    YmFixture f;
    f.signature = "YM3!";
    f.frames = QuietFrames(3, 14);
    std::vector<uint8_t> data = YmData(f);
    // 13 bytes are one short of a 14-register frame, the longest tail that must be ignored.
    data.resize(data.size() + 13);
    YmSong song;
    ASSERT_EQ(Read(data, song), YmStatus::Ok);
    EXPECT_EQ(song.frames, 3u); // (59 - 4) / 14: the 13 spare bytes make no fourth frame
    // A signature with nothing after it is an empty song, not an error.
    data.resize(4);
    ASSERT_EQ(Read(data, song), YmStatus::Ok);
    EXPECT_EQ(song.frames, 0u);
}

} // namespace
