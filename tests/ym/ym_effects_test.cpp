// The special effects of YM4 to YM6 as the writes they become: SID voice, digidrums and
// Sync-Buzzer at the timer's rate, each alone on a short script; Sinus-SID and a stopped timer
// add nothing; the fastest timer stays within the queue.
#include "ym_fixture.h"

#include "engine/chip.h"
#include "players/ym_frames.h"

#include <algorithm>
#include <random>

namespace {

// Predivisor 4 (divide by 50) and count 96: 2,457,600 / 4800 = 512 Hz, a firing every 7,000
// ticks (4,800 timer periods of 35/24 tick).
constexpr uint8_t kTp = 4, kTc = 96;
constexpr uint32_t kPeriodTicks = 7000;

// The writes to reg of rendered frame i after the first (the song frame's own write).
std::vector<TimedWrite> After(const std::vector<TimedWrite>& writes, size_t skip) {
    return std::vector<TimedWrite>(
        writes.begin() + static_cast<long>(std::min(skip, writes.size())), writes.end());
}

struct SidCase {
    const char* signature;
    uint8_t r1; // voice C's SID code in r1's high nibble
};

class YmSid : public YmTest, public testing::WithParamInterface<SidCase> {};

TEST_P(YmSid, VoiceLevelTogglesAtTheTimerRateAndStopsWithTheEffect) {
    YmFixture f;
    f.signature = GetParam().signature;
    f.frames = QuietFrames(3);
    for (int i = 0; i < 2; ++i) {
        f.frames[i][1] = GetParam().r1;
        f.frames[i][6] = kTp << 5;
        f.frames[i][14] = kTc;
        f.frames[i][10] = 0x0C;
    }
    f.frames[2][10] = 0x0C;
    PlayYm(f);
    ASSERT_TRUE(boxes_.empty());
    ASSERT_EQ(frames_.size(), 4u);
    // Frame 0: the song's write, the SID's start at 12, then a toggle every 7,000 ticks.
    std::vector<TimedWrite> expected = {{10, 12, 0}, {10, 12, 0}};
    for (uint32_t i = 1; i * kPeriodTicks < kFrameTicks; ++i)
        expected.push_back({10, static_cast<uint8_t>(i % 2 ? 0 : 12), i * kPeriodTicks});
    EXPECT_EQ(WritesOf(0, 10), expected);
    // Frame 1 goes on in phase: after 10 toggles the voice is at 12; the next at 77,000.
    const auto second = WritesOf(1, 10);
    ASSERT_GE(second.size(), 3u);
    EXPECT_EQ(second[1], (TimedWrite{10, 12, 0}));
    EXPECT_EQ(second[2], (TimedWrite{10, 0, 11 * kPeriodTicks - kFrameTicks}));
    // Frame 2 has no SID: only its own write.
    EXPECT_EQ(WritesOf(2, 10), (std::vector<TimedWrite>{{10, 12, 0}}));
}

INSTANTIATE_TEST_SUITE_P(Encodings, YmSid,
                         testing::Values(SidCase{"YM5!", 0x30}, SidCase{"YM6!", 0x30}));

TEST_F(YmTest, StoppedTimerOrSinusSidAddNoWrites) {
    struct Case {
        uint8_t r1, r6, r14;
    };
    for (const Case c : {Case{0x30, 0, kTc}, Case{0x30, kTp << 5, 0}, Case{0xB0, kTp << 5, kTc},
                         Case{0x00, kTp << 5, kTc}}) {
        SCOPED_TRACE(static_cast<int>(c.r1));
        YmFixture f;
        f.signature = "YM6!";
        f.frames = QuietFrames(1);
        f.frames[0][1] = c.r1;
        f.frames[0][6] = c.r6;
        f.frames[0][14] = c.r14;
        f.frames[0][10] = 0x0C;
        PlayYm(f);
        EXPECT_EQ(WritesOf(0, 10), (std::vector<TimedWrite>{{10, 12, 0}}));
        EXPECT_EQ(frames_[0].size(), 13u);
    }
}

struct DrumCase {
    const char* name;
    const char* signature;
    uint32_t attributes;
    uint8_t r3; // the drum's code on voice B
    std::vector<uint8_t> sample;
};

class YmDrum : public YmTest, public testing::WithParamInterface<DrumCase> {};

// Sixteen samples at levels 0..15, one per firing, over two frames; the drum ends with its
// sample though frame 1 asks nothing (and its volume write is overridden).
TEST_P(YmDrum, SamplesBecomeTheVoiceLevelAtTheTimerRateUntilTheSampleEnds) {
    const DrumCase& c = GetParam();
    YmFixture f;
    f.signature = c.signature;
    f.attributes = c.attributes;
    f.drums = {{0xFF}, c.sample};
    f.frames = QuietFrames(3);
    f.frames[0][3] = c.r3;
    f.frames[0][8] = kTp << 5;
    f.frames[0][15] = kTc;
    f.frames[0][9] = 1; // drum number 1
    PlayYm(f);
    ASSERT_TRUE(boxes_.empty());
    std::vector<TimedWrite> expected;
    for (uint32_t i = 0; i * kPeriodTicks < kFrameTicks; ++i)
        expected.push_back({9, static_cast<uint8_t>(i), i * kPeriodTicks});
    EXPECT_EQ(After(WritesOf(0, 9), 1), expected); // after the song frame's own write (1)
    expected = {{9, 0, 0}, {9, 10, 0}};            // frame 1's write, then the drum's level
    for (uint32_t i = 11; i < 16; ++i)
        expected.push_back({9, static_cast<uint8_t>(i), i * kPeriodTicks - kFrameTicks});
    EXPECT_EQ(WritesOf(1, 9), expected);
    EXPECT_EQ(WritesOf(2, 9), (std::vector<TimedWrite>{{9, 0, 0}})); // the drum is over
}

std::vector<uint8_t> Ramp(int shift, uint8_t base = 0) {
    std::vector<uint8_t> s;
    for (int i = 0; i < 16; ++i)
        s.push_back(static_cast<uint8_t>((i << shift) ^ base));
    return s;
}

INSTANTIATE_TEST_SUITE_P(Samples, YmDrum,
                         testing::Values(DrumCase{"Ym5EightBit", "YM5!", 1, 0x20, Ramp(4)},
                                         DrumCase{"Ym5FourBit", "YM5!", 1 | 4, 0x20, Ramp(0)},
                                         DrumCase{"Ym5Signed", "YM5!", 1 | 2, 0x20, Ramp(4, 0x80)},
                                         DrumCase{"Ym6SlotTwo", "YM6!", 1, 0x60, Ramp(4)}),
                         [](const testing::TestParamInfo<DrumCase>& p) {
                             return std::string(p.param.name);
                         });

// The bytes after a drum's declared size (here its file's title) are not played.
TEST_F(YmTest, DrumPlaysOnlyItsDeclaredSize) {
    YmFixture f;
    f.drums = {{0x10, 0x20, 0x30, 0x40}};
    f.title = "\xF0\xF0\xF0\xF0\xF0\xF0";
    f.frames = QuietFrames(1);
    f.frames[0][3] = 0x20;
    f.frames[0][8] = kTp << 5;
    f.frames[0][15] = kTc;
    f.frames[0][9] = 0;
    PlayYm(f);
    ASSERT_TRUE(boxes_.empty());
    EXPECT_EQ(After(WritesOf(0, 9), 1),
              (std::vector<TimedWrite>{{9, 1, 0}, {9, 2, 7000}, {9, 3, 14000}, {9, 4, 21000}}));
}

TEST_F(YmTest, DrumNumberPastTheDrumsStartsNothing) {
    YmFixture f;
    f.drums = {{0x10}};
    f.frames = QuietFrames(1);
    f.frames[0][3] = 0x20;
    f.frames[0][8] = kTp << 5;
    f.frames[0][15] = kTc;
    f.frames[0][9] = 1;
    PlayYm(f);
    EXPECT_EQ(WritesOf(0, 9), (std::vector<TimedWrite>{{9, 1, 0}}));
}

TEST_F(YmTest, SyncBuzzerRestartsTheEnvelopeAtTheTimerRate) {
    YmFixture f;
    f.signature = "YM6!";
    f.frames = QuietFrames(2);
    f.frames[0][3] = 0xD0;              // slot 2: Sync-Buzzer on voice A
    f.frames[0][8] = (kTp << 5) | 0x1E; // timer predivisor, voice A: envelope, shape 14
    f.frames[0][15] = kTc;
    PlayYm(f);
    ASSERT_TRUE(boxes_.empty());
    std::vector<TimedWrite> expected;
    for (uint32_t i = 0; i * kPeriodTicks < kFrameTicks; ++i)
        expected.push_back({13, 14, i * kPeriodTicks});
    EXPECT_EQ(WritesOf(0, 13), expected);
    EXPECT_EQ(WritesOf(0, 8).front(), (TimedWrite{8, 0x1E, 0}));
    EXPECT_TRUE(WritesOf(1, 13).empty()); // frame 1 has no buzzer
}

// The fastest timer (614,400 Hz) on both slots of a 1000 Hz tune: one write per slot and chip
// sample at the most, and the queue keeps every write (the fixture checks no drop).
TEST_F(YmTest, FastestTimersStayWithinOneWritePerChipSample) {
    YmFixture f;
    f.signature = "YM6!";
    f.rate = 1000;
    f.frames = QuietFrames(40);
    for (auto& frame : f.frames) {
        frame[1] = 0x10; // slot 1: SID on A
        frame[6] = 1 << 5;
        frame[14] = 1;
        frame[3] = 0x20; // slot 2: SID on B
        frame[8] = (1 << 5) | 0x0F;
        frame[15] = 1;
        frame[9] = 0x0F;
    }
    session.SBRate = 8000;
    PlayYm(f);
    ASSERT_TRUE(boxes_.empty());
    ASSERT_EQ(frames_.size(), 3u);
    for (size_t p = 0; p < 2; ++p)
        for (uint8_t reg : {uint8_t{8}, uint8_t{9}}) {
            const auto writes = WritesOf(p, reg);
            EXPECT_LE(writes.size(), samplestampcount + 20u * 3u); // samples + song-frame writes
            EXPECT_GT(writes.size(), 20u);
        }
}

// The frame's writes put in stamp order keep the order they were added in at a stamp, as a
// stable sort does: sequences of sorted runs (one per source, as the timeline adds them) and
// of shuffled writes, with many equal stamps, against std::stable_sort.
TEST(YmWriteOrder, SameOrderAsAStableSortByStamp) {
    std::mt19937 rng(7);
    std::vector<YmTimeline::Write> scratch;
    for (int round = 0; round < 400; ++round) {
        const size_t runs = 1 + rng() % 6, span = 1 + rng() % 40;
        std::vector<YmTimeline::Write> writes;
        for (size_t r = 0; r < runs; ++r) {
            const bool sorted = round % 4 != 0;
            uint32_t stamp = static_cast<uint32_t>(rng() % span);
            for (size_t k = rng() % 30; k > 0; --k) {
                stamp = sorted ? stamp + static_cast<uint32_t>(rng() % 3) : rng() % span;
                writes.push_back({stamp, static_cast<uint8_t>(r), static_cast<uint8_t>(k)});
            }
        }
        std::vector<YmTimeline::Write> expected = writes;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.stamp < b.stamp; });
        OrderYmWrites(writes, scratch);
        ASSERT_EQ(writes.size(), expected.size());
        for (size_t k = 0; k < writes.size(); ++k)
            ASSERT_TRUE(writes[k].stamp == expected[k].stamp && writes[k].reg == expected[k].reg &&
                        writes[k].value == expected[k].value)
                << "round " << round << " write " << k;
    }
}

} // namespace
