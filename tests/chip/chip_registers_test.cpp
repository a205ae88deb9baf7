// Register writes: masking at entry, the two-register periods, the special values.
#include "chip_fixture.h"

#include <utility>

namespace {

// One row of the table: the writes go to a freshly reset chip in the order listed, then a single
// field is read back and compared.
struct WriteCase {
    const char* what;
    std::vector<std::pair<uint8_t, uint8_t>> writes;
    // The lambdas in the table capture nothing, so each converts to this plain function pointer;
    // returning uint32_t lets fields of different types share one comparison.
    uint32_t (*field)(const AyChip&);
    uint32_t expected;
};

// Tone and noise periods carry 16 fraction bits, the envelope period 8: register value 0x234 gives
// 0x2340000, 0x1234 gives 0x123400. An envelope value of 0 is stored as 1, and that 1 stays in the
// low byte, so a later coarse 5 reads 0x0501, not 0x0500. Mixer value 0x2A sets bits 1, 3 and 5:
// tone B, noise A and noise C off.
const WriteCase kWriteCases[] = {
    {"fine then coarse A",
     {{0, 0x34}, {1, 0xF2}},
     [](const AyChip& c) { return c.tone[0].tonereg; },
     0x234},
    {"coarse then fine A",
     {{1, 0x02}, {0, 0x34}},
     [](const AyChip& c) { return c.tone[0].toneperiod; },
     0x2340000},
    {"coarse keeps 4 bits", {{3, 0xFF}}, [](const AyChip& c) { return c.tone[1].tonereg; }, 0xF00},
    {"fine keeps coarse",
     {{5, 0x0A}, {4, 0x01}, {4, 0xFF}},
     [](const AyChip& c) { return c.tone[2].tonereg; },
     0xAFF},
    {"tone period 0 stays 0",
     {{0, 5}, {0, 0}, {1, 0}},
     [](const AyChip& c) { return c.tone[0].toneperiod; },
     0},
    {"noise 0 as 1", {{6, 0}}, [](const AyChip& c) { return c.noiseperiod; }, 0x10000},
    {"noise 0x20 as 1", {{6, 0x20}}, [](const AyChip& c) { return c.noisereg; }, 1},
    {"noise keeps 5 bits", {{6, 0xFF}}, [](const AyChip& c) { return c.noiseperiod; }, 0x1F0000},
    {"envelope halves",
     {{12, 0x12}, {11, 0x34}},
     [](const AyChip& c) { return c.envperiod; },
     0x123400},
    {"envelope 0 stored as 1",
     {{11, 0}, {12, 0}, {12, 5}},
     [](const AyChip& c) { return c.envreg; },
     0x0501},
    {"envelope 0 as 1", {{12, 0}}, [](const AyChip& c) { return c.envperiod; }, 0x100},
    {"envelope coarse 0xFF",
     {{12, 0xFF}, {11, 0xFF}},
     [](const AyChip& c) { return c.envperiod; },
     0xFFFF00},
    {"volume low nibble", {{8, 0xE5}}, [](const AyChip& c) { return c.tone[0].volume; }, 5},
    {"bits 5-7 are no envelope", {{8, 0xEF}}, [](const AyChip& c) { return c.tone[0].envmode; }, 0},
    {"bit 4 is envelope",
     {{10, 0x1F}},
     [](const AyChip& c) { return c.tone[2].envmode == 0 ? 0u : 1u; },
     1},
    {"mixer tone B", {{7, 0x2A}}, [](const AyChip& c) { return c.tone[1].tonedisable; }, 1},
    {"mixer tone C", {{7, 0x2A}}, [](const AyChip& c) { return c.tone[2].tonedisable; }, 0},
    {"mixer noise A", {{7, 0x2A}}, [](const AyChip& c) { return c.tone[0].noisedisable; }, 1},
    {"mixer noise B", {{7, 0x2A}}, [](const AyChip& c) { return c.tone[1].noisedisable; }, 0},
    {"mixer bits 6, 7 ignored",
     {{7, 0xC0}},
     [](const AyChip& c) { return c.tone[2].noisedisable; },
     0},
    {"shape low nibble", {{13, 0xFA}}, [](const AyChip& c) { return c.envshape; }, 10},
};

TEST_F(ChipTest, RegisterWritesSetTheirFields) {
    for (const WriteCase& c : kWriteCases) {
        // Without the reset, a half period left by an earlier row would leak in: the 0xF00 row for
        // B needs a fine byte of 0.
        ResetChip();
        for (auto [reg, value] : c.writes)
            WriteChipRegister(reg, value);
        EXPECT_EQ(c.field(aychip), c.expected) << c.what;
    }
}

TEST_F(ChipTest, RegistersFourteenAndAboveChangeNothing) {
    // Non-zero settings first, so that a stray write which clears a field shows up too.
    WriteChipRegister(1, 3);
    WriteChipRegister(13, 12);
    const AyChip before = aychip;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int reg = 14; reg < 256; ++reg)
        WriteChipRegister(static_cast<uint8_t>(reg), 0xFF);
    EXPECT_EQ(aychip, before);
}

TEST_F(ChipTest, ShapeWriteRestartsTheEnvelopeButTwoFiftyFiveRunsOn) {
    WriteChipRegister(13, 10);
    // A position no restart could produce, so finding it unchanged proves that 255 left the
    // envelope running.
    aychip.envindex = 20;
    aychip.envcounter = 1234;
    WriteChipRegister(13, 255);
    // Masked to its low nibble, 255 would have read as shape 15 here.
    EXPECT_EQ(aychip.envshape, 10u);
    EXPECT_EQ(aychip.envindex, 20u);
    EXPECT_EQ(aychip.envcounter, 1234u);
    WriteChipRegister(13, 10); // the same shape again restarts it
    EXPECT_EQ(aychip.envindex, 0u);
    EXPECT_EQ(aychip.envcounter, 0u);
    // The restart above left the index at 0, so it must be moved for the next check to prove
    // anything.
    aychip.envindex = 7;
    WriteChipRegister(13, 0x0F); // 15, unlike 255, is a shape
    EXPECT_EQ(aychip.envshape, 15u);
    EXPECT_EQ(aychip.envindex, 0u);
}

} // namespace
