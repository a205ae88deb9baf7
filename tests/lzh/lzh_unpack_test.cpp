// The in-process decoder: worked streams, piece boundaries, truncation, and corrupt streams.
#include "decoders.h"
#include "stream_builder.h"
#include "worked_streams.h"

#include <gtest/gtest.h>

namespace {

class WorkedStreamTest : public testing::TestWithParam<WorkedStream> {};

TEST_P(WorkedStreamTest, BothDecodersGiveTheInputBack) {
    const WorkedStream& w = GetParam();
    const auto size = static_cast<uint32_t>(w.input.size());
    const Decoded inprocess = UnpackInProcess(w.stream, size);
    EXPECT_EQ(inprocess.result, LZH_UNPACK_OK);
    EXPECT_EQ(inprocess.bytes, w.input);
    const Decoded tarnok = ExpandWithTarnok(w.stream, size);
    EXPECT_EQ(tarnok.result, TARNOK_EXIT_OK);
    EXPECT_EQ(tarnok.bytes, w.input);
}

INSTANTIATE_TEST_SUITE_P(Lzh, WorkedStreamTest, testing::ValuesIn(kWorkedStreams),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(LzhUnpack, SizeZeroWritesNothing) {
    uint8_t out[4] = {1, 2, 3, 4};
    const uint8_t stream[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(lzh_unpack(stream, sizeof stream, 0, out), LZH_UNPACK_OK);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[3], 4);
    EXPECT_EQ(lzh_unpack(nullptr, 0, 0, nullptr), LZH_UNPACK_OK);
}

TEST(LzhUnpack, NoInputDecodesZeroBitsAsZeroBytes) {
    // Count 0, every code one-symbol with symbol 0: literal 0 for ever.
    for (uint32_t size : {1u, 8192u, 20000u}) {
        const Decoded d = UnpackInProcess({}, size);
        EXPECT_EQ(d.result, LZH_UNPACK_OK);
        EXPECT_EQ(d.bytes, std::vector<uint8_t>(size, 0)) << size;
    }
}

// Many blocks of random literals and matches over every length and position symbol.
std::vector<uint8_t> RandomStream(std::vector<uint8_t>& expected, uint32_t blocks) {
    BitWriter w;
    for (uint32_t b = 0; b < blocks; ++b) {
        const auto tokens = RandomTokens(3000 + 1000 * b, 77 + b);
        PutBlock(w, WideLitlenLengths(), WidePositionLengths(), tokens);
        ApplyTokens(expected, tokens);
    }
    return w.Bytes();
}

TEST(LzhUnpack, BlocksOfMatchesDecodeAcrossPieces) {
    std::vector<uint8_t> expected;
    const auto stream = RandomStream(expected, 4);
    ASSERT_GT(expected.size(), 5 * 8192u);
    const auto size = static_cast<uint32_t>(expected.size());
    const Decoded inprocess = UnpackInProcess(stream, size);
    EXPECT_EQ(inprocess.result, LZH_UNPACK_OK);
    EXPECT_EQ(inprocess.bytes, expected);
    const Decoded tarnok = ExpandWithTarnok(stream, size);
    EXPECT_EQ(tarnok.result, TARNOK_EXIT_OK);
    EXPECT_EQ(tarnok.bytes, expected);
}

TEST(LzhUnpack, MatchCrossingThePieceBoundaryContinues) {
    // 8190 literals, then a 256-byte match at distance 300 covering output 8190 to 8445,
    // then a match at the largest offset, reaching back across the boundary.
    std::vector<Token> tokens;
    for (uint32_t i = 0; i < 8190; ++i)
        tokens.push_back({static_cast<uint16_t>(i * 7 % 251), 0});
    tokens.push_back({509, 299});
    tokens.push_back({300, 8191});
    BitWriter w;
    PutBlock(w, WideLitlenLengths(), WidePositionLengths(), tokens);
    std::vector<uint8_t> expected;
    ApplyTokens(expected, tokens);
    const Decoded d = UnpackInProcess(w.Bytes(), static_cast<uint32_t>(expected.size()));
    EXPECT_EQ(d.result, LZH_UNPACK_OK);
    EXPECT_EQ(d.bytes, expected);
}

// Matches copied in 8-byte steps must still repeat the most recent bytes when the distance is
// shorter than the step: every distance 1 to 17 with lengths 3 to 256, around the window's
// end (the copy that wraps) and in both decoders.
TEST(LzhUnpack, ShortDistancesRepeatTheirBytesAtEveryLength) {
    std::vector<Token> tokens;
    for (uint32_t i = 0; i < 20; ++i)
        tokens.push_back({static_cast<uint16_t>('A' + i), 0});
    for (uint32_t round = 0; round < 4; ++round) {
        for (uint16_t offset = 0; offset < 17; ++offset) {
            for (const uint16_t length : {3, 7, 8, 9, 15, 16, 17, 64, 255, 256}) {
                tokens.push_back({static_cast<uint16_t>(length + 253), offset});
                tokens.push_back({static_cast<uint16_t>('a' + offset), 0});
            }
        }
    }
    BitWriter w;
    PutBlock(w, WideLitlenLengths(), WidePositionLengths(), tokens);
    std::vector<uint8_t> expected;
    ApplyTokens(expected, tokens);
    ASSERT_GT(expected.size(), 2 * 8192u); // the window wraps inside copies
    const auto size = static_cast<uint32_t>(expected.size());
    EXPECT_EQ(UnpackInProcess(w.Bytes(), size).bytes, expected);
    EXPECT_EQ(ExpandWithTarnok(w.Bytes(), size).bytes, expected);
}

// Complete codes whose longest code words (16 bits) hang below the lookup tables as trees:
// literal/length lengths 1 to 11 and then, below two 12-bit table entries, one full 4-level
// tree of sixteen 16-bit words and a lopsided one of 13, 14, 15, 16 and 16 bits; position
// lengths 1 to 12 and two of 13; pre-tree lengths 1 to 16 and a second 16.
TEST(LzhUnpack, CodeWordsLongerThanTheTablesWalkTheirTrees) {
    const uint16_t used[32] = {0x61, 509,  0x00, 256,  0x62, 300,  0xFF, 0x63, 400,  0x64, 257,
                               0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B,
                               0x4C, 0x4D, 0x4E, 508,  507,  0x7F, 0x80, 270,  0xFE, 500};
    const uint8_t lengths[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 16, 16, 16, 16, 16,
                                 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 13, 14, 15, 16, 16};
    std::vector<uint8_t> litlen(510, 0);
    for (int i = 0; i < 32; ++i)
        litlen[used[i]] = lengths[i];
    std::vector<uint8_t> position(14);
    for (uint8_t j = 0; j < 14; ++j)
        position[j] = j < 12 ? static_cast<uint8_t>(j + 1) : 13;
    std::vector<uint8_t> pretree(19, 0);
    pretree[0] = 1; // the 478 zero lengths
    for (uint8_t p = 3; p < 19; ++p)
        pretree[p] = p < 18 ? static_cast<uint8_t>(p - 1) : 16;

    // Every used symbol, and every position symbol, several times over.
    std::vector<Token> tokens;
    uint32_t x = 5;
    for (int i = 0; i < 3000; ++i) {
        x = x * 1664525u + 1013904223u;
        const uint16_t symbol = used[(x >> 8) % 32];
        const uint32_t j = (x >> 16) % 14;
        const uint32_t offset = j < 2 ? j : (1u << (j - 1)) | ((x >> 3) & ((1u << (j - 1)) - 1));
        tokens.push_back({symbol, static_cast<uint16_t>(symbol < 256 ? 0 : offset)});
    }
    BitWriter w;
    PutBlock(w, litlen, position, tokens, pretree);
    std::vector<uint8_t> expected;
    ApplyTokens(expected, tokens);
    const auto size = static_cast<uint32_t>(expected.size());
    const Decoded inprocess = UnpackInProcess(w.Bytes(), size);
    EXPECT_EQ(inprocess.result, LZH_UNPACK_OK);
    EXPECT_TRUE(inprocess.bytes == expected);
    const Decoded tarnok = ExpandWithTarnok(w.Bytes(), size);
    EXPECT_EQ(tarnok.result, TARNOK_EXIT_OK);
    EXPECT_TRUE(tarnok.bytes == expected);
}

TEST(LzhUnpack, MatchBeforeTheFirstByteCopiesZeros) {
    const std::vector<Token> tokens = {{0x41, 0}, {260, 100}, {0x42, 0}};
    BitWriter w;
    PutBlock(w, WideLitlenLengths(), WidePositionLengths(), tokens);
    const std::vector<uint8_t> expected = {0x41, 0, 0, 0, 0, 0, 0, 0, 0x42};
    const Decoded d = UnpackInProcess(w.Bytes(), 9);
    EXPECT_EQ(d.result, LZH_UNPACK_OK);
    EXPECT_EQ(d.bytes, expected);
    // tarnok clears its window too, rather than copying whatever the heap held.
    EXPECT_EQ(ExpandWithTarnok(w.Bytes(), 9).bytes, expected);
}

TEST(LzhUnpack, TruncatedStreamReadsAsIfZeroBitsFollowed) {
    std::vector<uint8_t> expected;
    const auto stream = RandomStream(expected, 1);
    const auto size = static_cast<uint32_t>(expected.size());
    for (size_t cut : {size_t{0}, size_t{1}, size_t{3}, size_t{40}, size_t{700}, stream.size() / 2,
                       stream.size() - 1}) {
        std::vector<uint8_t> prefix(stream.begin(), stream.begin() + cut);
        std::vector<uint8_t> padded = prefix;
        padded.resize(prefix.size() + 64, 0);
        const Decoded a = UnpackInProcess(prefix, size);
        const Decoded b = UnpackInProcess(padded, size);
        EXPECT_EQ(a.result, b.result) << cut;
        EXPECT_EQ(a.bytes, b.bytes) << cut;
        if (a.result == LZH_UNPACK_OK) {
            EXPECT_EQ(ExpandWithTarnok(prefix, size).bytes, a.bytes) << cut;
        }
    }
}

// Block headers that ask for more than the tables hold, or codes that do not fill their code
// space. Each starts with a symbol count of 1.
struct CorruptStream {
    const char* fault;
    std::vector<uint8_t> stream;
};

const CorruptStream kCorruptStreams[] = {
    {"pretree_one_length_1_underfills", {0x00, 0x01, 0x09}},
    {"pretree_three_lengths_1_overfill", {0x00, 0x01, 0x19, 0x24}},
    {"pretree_sum_wraps_to_twice_the_space", {0x00, 0x01, 0x21, 0x24, 0x20}},
    {"pretree_length_17", {0x00, 0x01, 0x0F, 0xFF, 0xC0}},
    {"pretree_length_run_of_ones_to_the_end", {0x00, 0x01, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"pretree_count_20_above_alphabet", {0x00, 0x01, 0xA0}},
    {"pretree_one_symbol_19_outside_alphabet", {0x00, 0x01, 0x04, 0xC0}},
    {"litlen_count_511_above_alphabet", {0x00, 0x01, 0x00, 0x3F, 0xE0}},
    {"litlen_one_symbol_510_outside_alphabet", {0x00, 0x01, 0x00, 0x00, 0x1F, 0xE0}},
    {"litlen_zero_run_of_531_past_entry_509", {0x00, 0x01, 0x00, 0xBF, 0xDF, 0xF0}},
    {"litlen_one_length_1_underfills", {0x00, 0x01, 0x00, 0xC0, 0x20}},
    {"position_count_15_above_alphabet", {0x00, 0x01, 0x00, 0x00, 0x06, 0x1F}},
    {"position_one_symbol_14_outside_alphabet", {0x00, 0x01, 0x00, 0x00, 0x06, 0x10, 0xE0}},
    {"position_length_17", {0x00, 0x01, 0x00, 0x00, 0x06, 0x11, 0xFF, 0xF8}},
};

class CorruptStreamTest : public testing::TestWithParam<CorruptStream> {};

TEST_P(CorruptStreamTest, IsRejectedAsBadTableByBothDecoders) {
    const Decoded inprocess = UnpackInProcess(GetParam().stream, 100);
    EXPECT_EQ(inprocess.result, LZH_UNPACK_BAD_TABLE);
    const Decoded tarnok = ExpandWithTarnok(GetParam().stream, 100);
    EXPECT_EQ(tarnok.result, TARNOK_EXIT_FAILED);
    EXPECT_TRUE(tarnok.bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(Lzh, CorruptStreamTest, testing::ValuesIn(kCorruptStreams),
                         [](const auto& p) { return std::string(p.param.fault); });

TEST(LzhUnpack, BadTableKeepsTheFinishedPiecesOnly) {
    // A block of 9000 literals, then a second block whose pre-tree has one length 1 only.
    const std::vector<Token> tokens(9000, Token{0x5A, 0});
    BitWriter all;
    PutBlock(all, WideLitlenLengths(), WidePositionLengths(), tokens);
    all.Put(16, 1);
    all.Put(5, 1);
    all.Put(3, 1);
    const Decoded d = UnpackInProcess(all.Bytes(), 20000);
    EXPECT_EQ(d.result, LZH_UNPACK_BAD_TABLE);
    EXPECT_EQ(std::vector<uint8_t>(d.bytes.begin(), d.bytes.begin() + 8192),
              std::vector<uint8_t>(8192, 0x5A));
    EXPECT_EQ(std::vector<uint8_t>(d.bytes.begin() + 8192, d.bytes.end()),
              std::vector<uint8_t>(20000 - 8192, 0xEE));
    const Decoded t = ExpandWithTarnok(all.Bytes(), 20000);
    EXPECT_EQ(t.result, TARNOK_EXIT_FAILED);
    EXPECT_EQ(t.bytes, std::vector<uint8_t>(8192, 0x5A));
}

TEST(LzhUnpack, NextUnpackAfterABadTableStartsAfresh) {
    ASSERT_EQ(UnpackInProcess({0x00, 0x01, 0x09}, 10).result, LZH_UNPACK_BAD_TABLE);
    const Decoded d = UnpackInProcess(kWorkedStreams[0].stream, 3);
    EXPECT_EQ(d.result, LZH_UNPACK_OK);
    EXPECT_EQ(d.bytes, kWorkedStreams[0].input);
}

// Count 0, pre-tree and position one-symbol 0, literal/length one-symbol s (9-bit fields).
void PutOneSymbolBlock(BitWriter& w, uint32_t count, uint32_t symbol) {
    w.Put(16, count);
    w.Put(5, 0);
    w.Put(5, 0);
    w.Put(9, 0);
    w.Put(9, symbol);
    w.Put(4, 0);
    w.Put(4, 0);
}

TEST(LzhUnpack, BlockCountZeroNeverEndsInProcessButLasts65536InTarnok) {
    BitWriter w;
    PutOneSymbolBlock(w, 0, 'a');
    PutOneSymbolBlock(w, 0, 'b');
    const uint32_t size = 65536 + 10;
    const Decoded inprocess = UnpackInProcess(w.Bytes(), size);
    EXPECT_EQ(inprocess.result, LZH_UNPACK_OK);
    EXPECT_EQ(inprocess.bytes, std::vector<uint8_t>(size, 'a'));
    std::vector<uint8_t> expected(65536, 'a');
    expected.resize(size, 'b');
    const Decoded tarnok = ExpandWithTarnok(w.Bytes(), size);
    EXPECT_EQ(tarnok.result, TARNOK_EXIT_OK);
    EXPECT_EQ(tarnok.bytes, expected);
}

TEST(LzhUnpack, OneSymbolMatchCodeRepeatsWithoutReadingBits) {
    // Every symbol is a 256-byte match at offset 0: the window's zeros, then more of them.
    BitWriter w;
    PutOneSymbolBlock(w, 3, 509);
    const Decoded d = UnpackInProcess(w.Bytes(), 700);
    EXPECT_EQ(d.result, LZH_UNPACK_OK);
    EXPECT_EQ(d.bytes, std::vector<uint8_t>(700, 0));
}

// Lengths sent for every symbol but all 0: an empty code, which would give symbol 0 for every
// look-up without taking a bit. Each of the three codes of a block in turn.
std::vector<uint8_t> BlockWithEmptyCode(int which) {
    BitWriter w;
    w.Put(16, 2);
    if (which == 0) {
        PutSmallLengths(w, std::vector<uint8_t>(3, 0), 5, true);
        return w.Bytes();
    }
    const std::vector<uint8_t> pretree = FlatPretreeLengths();
    PutSmallLengths(w, pretree, 5, true);
    const auto precodes = CanonicalCodes(pretree);
    const std::vector<uint8_t> litlen =
        which == 1 ? std::vector<uint8_t>(5, 0) : WideLitlenLengths();
    w.Put(9, static_cast<uint32_t>(litlen.size()));
    for (uint8_t len : litlen) {
        const uint32_t p = len == 0 ? 0 : len + 2u;
        w.Put(pretree[p], precodes[p]);
    }
    PutSmallLengths(w, std::vector<uint8_t>(2, 0), 4, false);
    return w.Bytes();
}

TEST(LzhUnpack, CodeWithNoUsedSymbolIsABadTableInBothDecoders) {
    for (int which = 0; which < 3; ++which) {
        const std::vector<uint8_t> stream = BlockWithEmptyCode(which);
        EXPECT_EQ(UnpackInProcess(stream, 3).result, LZH_UNPACK_BAD_TABLE) << which;
        const Decoded tarnok = ExpandWithTarnok(stream, 3);
        EXPECT_EQ(tarnok.result, TARNOK_EXIT_FAILED) << which;
        EXPECT_TRUE(tarnok.bytes.empty()) << which;
    }
}

} // namespace
