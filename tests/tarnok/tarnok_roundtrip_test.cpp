// Round trips through the tarnok program: compress, then expand with tarnok and with the
// player's lzh_unpack, for data of varied kinds and sizes around the piece and block lengths.
#include "lzh/lzh.h"
#include "run_tarnok.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Generates repeatable inputs of different compressibility and sends each through compression and
// two independent expansions. The generators depend only on their arguments, so a failing case
// comes back identical on the next run. The case list pairs their output with names, and the test
// loop writes each input to disk, packs it, expands it with the program, then strips the size
// field and gives the remaining stream to lzh_unpack in process.
std::vector<uint8_t> Random(size_t size, uint32_t seed) {
    std::vector<uint8_t> data(size);
    for (auto& b : data) {
        seed = seed * 1103515245u + 12345u;
        // Takes bits 16 to 23, since the low bits of a generator modulo 2^32 repeat after short
        // periods.
        b = static_cast<uint8_t>(seed >> 16);
    }
    return data;
}

// Draws whole words from a fixed sequence, so matches are plentiful; the last word may overshoot
// and is cut to the exact size.
std::vector<uint8_t> Text(size_t size) {
    static const char* words[] = {"the ",     "chip ", "plays ",  "a ",
                                  "tune\r\n", "of ",   "noise ",  "envelope ",
                                  "and ",     "tone ", "frames ", "register "};
    std::vector<uint8_t> data;
    uint32_t x = 1;
    while (data.size() < size) {
        x = x * 69069u + 1;
        const char* w = words[(x >> 16) % 12];
        data.insert(data.end(), w, w + std::strlen(w));
    }
    data.resize(size);
    return data;
}

// Run i holds 1 + i % 700 bytes of value i modulo 256. For 50000 bytes, 315 runs give 49770, and
// the next, of value 59, is cut from 316 bytes to 230.
std::vector<uint8_t> Runs(size_t size) {
    std::vector<uint8_t> data;
    for (uint32_t i = 0; data.size() < size; ++i)
        data.resize(data.size() + 1 + i % 700, static_cast<uint8_t>(i));
    data.resize(size);
    return data;
}

// Register-major music data: the 14 register planes of a tune one after the other, each frame
// a step of a short melody over a bass line, with decaying volumes.
std::vector<uint8_t> Music(size_t frames) {
    static const uint8_t periods[8] = {0xEF, 0xD5, 0xBE, 0xB3, 0x9F, 0x8E, 0x7E, 0x77};
    std::vector<uint8_t> data(14 * frames);
    for (size_t f = 0; f < frames; ++f) {
        const size_t step = f / 6;
        // One entry falls from 15 to 10 within each six-frame step, the next from 13 to 10 over
        // twelve frames; the last is 9 once every 96 frames, otherwise 255.
        const uint8_t regs[14] = {periods[step % 8],
                                  0,
                                  periods[(step / 3 + 5) % 8],
                                  1,
                                  static_cast<uint8_t>(periods[(step / 8) % 8] >> 1),
                                  3,
                                  static_cast<uint8_t>(step % 4 == 0 ? 5 : 0x1F),
                                  0x38,
                                  static_cast<uint8_t>(15 - f % 6),
                                  static_cast<uint8_t>(13 - f % 12 / 3),
                                  10,
                                  0x20,
                                  0,
                                  static_cast<uint8_t>(step % 16 == 0 && f % 6 == 0 ? 9 : 255)};
        for (size_t r = 0; r < 14; ++r)
            data[r * frames + f] = regs[r];
    }
    return data;
}

// Random bytes with a 600-byte repeat whose copy straddles output offset 8192.
std::vector<uint8_t> MatchAcrossPieces() {
    std::vector<uint8_t> data = Random(9000, 5);
    // The copy covers 7900 to 8499, so 292 bytes lie before offset 8192 and 308 after; source and
    // target don't overlap, as memcpy requires.
    std::memcpy(data.data() + 7900, data.data() + 1000, 600);
    return data;
}

struct RoundTrip {
    const char* name;
    std::vector<uint8_t> data;
};

std::vector<RoundTrip> RoundTrips() {
    std::vector<RoundTrip> cases = {
        {"one_byte", {0x42}},
        {"text_20k", Text(20000)},
        {"runs_50k", Runs(50000)},
        {"random_30k", Random(30000, 1)},
        {"music_3000_frames", Music(3000)},
        {"music_past_1MiB", Music(80000)},
        {"zeros_70k", std::vector<uint8_t>(70000, 0)},
        {"match_across_pieces", MatchAcrossPieces()},
        {"text_past_1MiB", Text((1u << 20) + 4321)},
        {"random_past_1MiB", Random((1u << 20) + 77, 9)},
    };
    // One below, at and above one and two 8192-byte pieces, then 256 past the second.
    for (size_t size : {8191u, 8192u, 8193u, 16383u, 16384u, 16385u, 16640u}) {
        cases.push_back({nullptr, Text(size)}); // named by its size
    }
    return cases;
}

TEST(TarnokRoundTrip, CompressedFilesExpandBackWithBothDecoders) {
    ScratchDir scratch("roundtrip");
    for (const RoundTrip& c : RoundTrips()) {
        const std::string name =
            c.name != nullptr ? c.name : "text_" + std::to_string(c.data.size());
        SCOPED_TRACE(name);
        WriteBytes(scratch / "in", c.data);
        // The cases share these file names, so a failed run must stop the test before an earlier
        // case's output is read.
        ASSERT_EQ(RunTarnok(scratch, {scratch / "in", scratch / "packed"}).exit_code, 0);
        ASSERT_EQ(RunTarnok(scratch, {scratch / "packed", scratch / "out", "E"}).exit_code, 0);
        EXPECT_TRUE(ReadBytes(scratch / "out") == c.data);

        const std::vector<uint8_t> packed = ReadBytes(scratch / "packed");
        // Guards the four index reads and the subtraction of 4 below.
        ASSERT_GE(packed.size(), 4u + 7u);
        const uint32_t size =
            packed[0] | packed[1] << 8 | packed[2] << 16 | static_cast<uint32_t>(packed[3]) << 24;
        ASSERT_EQ(size, c.data.size());
        std::vector<uint8_t> out(size);
        EXPECT_EQ(lzh_unpack(packed.data() + 4, static_cast<uint32_t>(packed.size() - 4), size,
                             out.data()),
                  LZH_UNPACK_OK);
        EXPECT_TRUE(out == c.data);
    }
}

} // namespace
