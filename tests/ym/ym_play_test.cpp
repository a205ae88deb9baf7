// The YM player through PlaySong: archived and raw files, both layouts, the masking of spare
// bits and of register 13 = 255, the timing of tunes at rates other than 50 Hz, the speed
// control, the song information and every refusal.
#include "ym_fixture.h"

#include "engine/capture.h"
#include "lzh/lha_container.h"
#include "players/song.h"
#include "players/songframe.h"

#include <functional>

namespace {

// Frame f: register r holds r * 16 + f (the chip's spare bits included, which in YM4 to YM6
// name effects: the timer counts r14 and r15 are 0, so none runs), r13 = 255.
YmFrames Distinct(uint32_t n, uint32_t registers) {
    YmFrames frames(n, std::vector<uint8_t>(registers));
    for (uint32_t f = 0; f < n; ++f)
        for (uint32_t r = 0; r < registers; ++r)
            frames[f][r] = static_cast<uint8_t>(r == 13 ? 255 : r >= 14 ? 0 : r * 16 + f);
    return frames;
}

// The bits kept of each register: 4 for the coarse tone periods, 5 for the noise period and for
// the volumes (level plus envelope flag), 4 for the envelope shape. r1 of frame 2 is 0x12 in the
// file and must arrive as 0x02.
constexpr uint8_t kMask[14] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F,
                               0xFF, 0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F};

// level and method have no effect on a raw case, which writes the YM bytes without an archive.
struct PackCase {
    const char* name;
    const char* signature;
    bool interleaved;
    bool raw;
    int level;
    char method;
};

class YmPack : public YmTest, public testing::WithParamInterface<PackCase> {};

TEST_P(YmPack, EveryFrameWritesItsChipRegistersMaskedThenOneEmptyFrame) {
    const PackCase& c = GetParam();
    YmFixture f;
    f.signature = c.signature;
    f.interleaved = c.interleaved;
    const uint32_t regs = f.signature[2] >= '4' ? 16 : 14;
    f.frames = Distinct(5, regs);
    LhaFixture archive;
    archive.level = c.level;
    archive.method = c.method;
    archive.data = YmData(f);
    Play(WriteFile("song.YM", c.raw ? archive.data : LhaArchive(archive)));
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    // The default rate of 50 gives one engine frame for each song frame; the sixth is the empty
    // one that closes the song.
    ASSERT_EQ(frames_.size(), 6u);
    for (uint32_t fr = 0; fr < 5; ++fr) {
        SCOPED_TRACE(fr);
        ASSERT_EQ(frames_[fr].size(), 13u); // r13 = 255 is never written
        // The writes come in register order, all at the very start of the frame.
        for (uint32_t r = 0; r < 13; ++r)
            EXPECT_EQ(frames_[fr][r],
                      (TimedWrite{static_cast<uint8_t>(r),
                                  static_cast<uint8_t>((r * 16 + fr) & kMask[r]), 0}));
    }
    EXPECT_TRUE(frames_[5].empty());
    EXPECT_EQ(session.stopflag.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, YmPack,
    testing::Values(PackCase{"Ym3Level0Lh5", "YM3!", true, false, 0, '5'},
                    PackCase{"Ym2Raw", "YM2!", true, true, 0, '5'},
                    PackCase{"Ym3bLevel1Lh0", "YM3b", true, false, 1, '0'},
                    PackCase{"Ym4Level2Lh5", "YM4!", true, false, 2, '5'},
                    PackCase{"Ym5InterleavedRaw", "YM5!", true, true, 0, '5'},
                    PackCase{"Ym5NotInterleaved", "YM5!", false, false, 0, '5'},
                    PackCase{"Ym6InterleavedLevel2Lh0", "YM6!", true, false, 2, '0'},
                    PackCase{"Ym6NotInterleaved", "YM6!", false, false, 0, '5'}),
    [](const testing::TestParamInfo<PackCase>& p) { return std::string(p.param.name); });

// 255 has to be recognised before masking: 0xFE is a real shape write and becomes 0x0E, whereas
// 255 means leave the envelope alone.
TEST_F(YmTest, RegisterThirteenIsWrittenMaskedUnless255) {
    YmFixture f;
    f.signature = "YM3!";
    f.frames = QuietFrames(3, 14);
    f.frames[0][13] = 0xFE; // spare bits set: shape 14, a restart
    f.frames[1][13] = 0x08;
    PlayYm(f);
    ASSERT_EQ(frames_.size(), 4u);
    EXPECT_EQ(WritesOf(0, 13), (std::vector<TimedWrite>{{13, 0x0E, 0}}));
    EXPECT_EQ(WritesOf(1, 13), (std::vector<TimedWrite>{{13, 0x08, 0}}));
    EXPECT_TRUE(WritesOf(2, 13).empty());
}

// A partly filled last engine frame counts in full: 70 frames at 60 Hz fill 58.33 engine frames,
// so 59 are expected.
struct RateCase {
    uint32_t rate;
    uint32_t frames;
    uint32_t engineframes; // ceil(50 x frames / rate)
};

class YmRate : public YmTest, public testing::WithParamInterface<RateCase> {};

// Song frame k (its index in r0) sounds at k / rate s: engine frame floor(50 k / rate), stamp
// floor(k x 3,584,000 / rate) ticks into it; no frame dropped or doubled.
TEST_P(YmRate, SongFramesLandOnTheirEngineFrameAndStamp) {
    const RateCase& c = GetParam();
    YmFixture f;
    f.signature = "YM6!";
    f.rate = c.rate;
    f.frames = QuietFrames(c.frames);
    // The index has to fit one byte, so no case may have more than 256 frames.
    for (uint32_t k = 0; k < c.frames; ++k)
        f.frames[k][0] = static_cast<uint8_t>(k);
    PlayYm(f);
    EXPECT_TRUE(boxes_.empty());
    ASSERT_EQ(frames_.size(), c.engineframes + 1u);
    std::vector<uint32_t> seen;
    for (uint32_t p = 0; p < frames_.size(); ++p)
        for (const TimedWrite& w : WritesOf(p, 0)) {
            // At 60 Hz, song frame 7 falls in engine frame 350 / 60 = 5, at tick 418133 - 5 *
            // 71680 = 59733 of it. 71680 is the length of one engine frame in ticks, 3584000 / 50.
            const uint32_t k = w.value;
            seen.push_back(k);
            EXPECT_EQ(p, 50 * k / c.rate) << "frame " << k;
            EXPECT_EQ(w.stamp, uint64_t{k} * 3584000 / c.rate - uint64_t{p} * 71680)
                << "frame " << k;
        }
    // Comparing the whole list catches a lost or repeated song frame, which the checks inside the
    // loop would let pass.
    std::vector<uint32_t> all(c.frames);
    for (uint32_t k = 0; k < c.frames; ++k)
        all[k] = k;
    EXPECT_EQ(seen, all);
    // The duration is cut to whole seconds: 70 / 60 shows 0:01, 250 / 1000 shows 0:00.
    EXPECT_EQ(songinfo.duration.Get(), c.frames / c.rate >= 1 ? "0:01" : "0:00");
}

INSTANTIATE_TEST_SUITE_P(Rates, YmRate,
                         testing::Values(RateCase{60, 70, 59}, RateCase{200, 203, 51},
                                         RateCase{100, 100, 50}, RateCase{56, 60, 54},
                                         RateCase{25, 30, 60}, RateCase{1000, 250, 13}));

TEST_F(YmTest, SpeedTwoPlaysEveryOtherEngineFrameAndHalfSpeedEachTwice) {
    YmFixture f;
    f.rate = 100; // two song frames an engine frame
    f.frames = QuietFrames(8);
    for (uint32_t k = 0; k < 8; ++k)
        f.frames[k][0] = static_cast<uint8_t>(k);
    // Gives the first r0 value of each rendered frame, or -1 where r0 is not written, as in the
    // closing empty frame.
    auto firsts = [this] {
        std::vector<int> out;
        for (size_t p = 0; p < frames_.size(); ++p) {
            const auto w = WritesOf(p, 0);
            out.push_back(w.empty() ? -1 : w[0].value);
        }
        return out;
    };
    PlayYm(f, false, 2.0);
    EXPECT_EQ(firsts(), (std::vector<int>{0, 4, -1})); // engine frames 0 and 2, then the end
    PlayYm(f, false, 0.5);
    EXPECT_EQ(firsts(), (std::vector<int>{0, 0, 2, 2, 4, 4, 6, 6, -1}));
}

TEST_F(YmTest, TextsDurationAndNowPlayingComeFromTheHeader) {
    YmFixture f;
    f.rate = 60;
    // 4559 frames at 60 Hz are 75.98 seconds, which has to show as 1:15 and not round up to 1:16.
    f.frames = QuietFrames(60 * 75 + 59);
    f.title = "A Title";
    f.author = "Someone";
    f.comment = "Made here";
    PlayYm(f);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(songinfo.title.Get(), "A Title");
    EXPECT_EQ(songinfo.author.Get(), "Someone");
    EXPECT_EQ(songinfo.comments.Get(), "Made here");
    EXPECT_EQ(songinfo.duration.Get(), "1:15");
    EXPECT_EQ(nowplaying.Get(), "A Title");
    EXPECT_EQ(session.progresspercent.load(), 99u);

    f.title.clear(); // no title: the path stays
    f.frames = QuietFrames(2);
    PlayYm(f);
    EXPECT_EQ(nowplaying.Get(), (dir_ / "t.ym").string());
}

TEST_F(YmTest, AStopEndsTheSong) {
    YmFixture f;
    f.frames = QuietFrames(500);
    // The limit must be set after SetUp, which resets the hooks; Play leaves them alone. The song
    // would run for 500 frames, and after the stop there is neither a closing empty frame nor a
    // message.
    songframehooks.limit = 10;
    PlayYm(f);
    EXPECT_EQ(frames_.size(), 10u);
    EXPECT_TRUE(boxes_.empty());
}

// file is a function so that the bytes are made when the test runs, not when the suite is
// registered.
struct RefusalCase {
    const char* name;
    std::function<std::vector<uint8_t>()> file;
    const char* message;
};

std::vector<uint8_t> Archived(std::vector<uint8_t> data) {
    LhaFixture a;
    a.data = std::move(data);
    return LhaArchive(a);
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// 699 bytes: 34 of header, 21 of texts, 640 of frames and the end marker. Several cases below cut
// or change them.
std::vector<uint8_t> GoodYm() {
    YmFixture f;
    f.frames = QuietFrames(40);
    return YmData(f);
}

class YmRefusal : public YmTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(YmRefusal, ShowsItsMessageAndPlaysNothing) {
    Play(WriteFile("x.ym", GetParam().file()));
    EXPECT_EQ(boxes_, std::vector<std::string>{GetParam().message});
    EXPECT_TRUE(frames_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, YmRefusal,
    testing::Values(
        RefusalCase{"Tracker", [] { return Archived(Bytes("YMT2 tracker data")); },
                    "a YM tracker or sample file (\"YMT2\"), not a register dump: not played"},
        RefusalCase{"UnknownSignature", [] { return Bytes("YM9!\x01\x02"); },
                    "not a YM register dump (signature \"YM9!\"), aborting"},
        RefusalCase{"UnprintableSignature",
                    [] {
                        // 0x01 and 0xFF cannot be printed and must show as question marks in the
                        // message.
                        return Archived({'Y', 'M', 0x01, 0xFF, 0, 0});
                    },
                    "not a YM register dump (signature \"YM??\"), aborting"},
        RefusalCase{"NeitherArchiveNorYm", [] { return Bytes("hello, world"); },
                    "not a YM file (neither an LHA archive nor YM data), aborting"},
        RefusalCase{"EmptyFile", [] { return std::vector<uint8_t>{}; },
                    "not a YM file (neither an LHA archive nor YM data), aborting"},
        RefusalCase{"HeaderChecksumMismatch",
                    [] {
                        auto a = Archived(GoodYm());
                        // Byte 1 is the header's checksum, and an xor with a nonzero value is sure
                        // to change it.
                        a[1] ^= 0x11;
                        return a;
                    },
                    "the archive's header checksum does not match, aborting"},
        RefusalCase{"TruncatedArchive",
                    [] {
                        auto a = Archived(GoodYm());
                        // Takes the end byte and the last 9 bytes of packed data, so the file
                        // holds less than its header announces.
                        a.resize(a.size() - 10);
                        return a;
                    },
                    "the archive is cut short, aborting"},
        RefusalCase{"MemberCrcMismatch",
                    [] {
                        auto a = Archived(GoodYm());
                        // Adding 1 to both keeps them in step even when a byte wraps from 255 to
                        // 0, as the sum is modulo 256. The header passes, and only the CRC of the
                        // unpacked data fails.
                        a[29] = static_cast<uint8_t>(a[29] + 1); // the CRC of a 7-byte name
                        a[1] = static_cast<uint8_t>(a[1] + 1);   // the checksum kept right
                        return a;
                    },
                    "the unpacked data fails the archive's CRC, aborting"},
        RefusalCase{"CorruptStream",
                    [] {
                        auto a = Archived(GoodYm());
                        // With a 7-byte name the packed data starts at byte 31, so the header
                        // stays good and the decoder itself must refuse the stream.
                        for (size_t i = 31; i < 39; ++i)
                            a[i] = 0xFF;
                        return a;
                    },
                    "Bad table"},
        RefusalCase{"YmDataCutShort",
                    [] {
                        auto d = GoodYm();
                        // Drops the 4-byte end marker and 26 bytes of frames before archiving, so
                        // the archive's own checks pass and the YM reader meets the shortage.
                        d.resize(d.size() - 30);
                        return Archived(d);
                    },
                    "the YM file is cut short, aborting"},
        RefusalCase{"NoCheckString",
                    [] {
                        auto d = GoodYm();
                        // Byte 4 is the first letter of the check string. The file is left
                        // unarchived, so no CRC gets in the way.
                        d[4] = 'l';
                        return d;
                    },
                    "the YM header has no \"LeOnArD!\" check string, aborting"},
        RefusalCase{"ClockOutOfRange",
                    [] {
                        YmFixture f;
                        f.clock = 50000;
                        return YmData(f);
                    },
                    "the YM chip clock (50000 Hz) is out of range, aborting"},
        RefusalCase{"RateOutOfRange",
                    [] {
                        YmFixture f;
                        f.rate = 5000;
                        return YmData(f);
                    },
                    "the YM player rate (5000 Hz) is above 1000 Hz, aborting"}),
    [](const testing::TestParamInfo<RefusalCase>& p) { return std::string(p.param.name); });

TEST_F(YmTest, APlaylistMayNameYmFiles) {
    YmFixture f;
    f.frames = QuietFrames(3);
    LhaFixture a;
    a.data = YmData(f);
    const std::string song = WriteFile("one.ym", LhaArchive(a));
    const std::string list = song + "\n" + song + "\n";
    const std::string listpath = WriteFile("list.pl", Bytes(list));
    // PlayPlaylist is called here without the help of Play, so the sink is attached by hand;
    // frames_ is not cleared between the songs and gathers both.
    MemoryFrameSink sink;
    session.framesink = &sink;
    PlayPlaylist(listpath);
    session.framesink = nullptr;
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(frames_.size(), 8u); // (3 + the empty frame) twice
}

} // namespace
