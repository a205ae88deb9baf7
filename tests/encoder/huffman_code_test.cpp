// Code building: heap order and tie-breaks, the one-symbol form, and length limiting.
#include "tarnok/huffman_code.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Code {
    uint16_t root;
    std::vector<uint8_t> len;
    std::vector<uint16_t> code;
};

Code build(const std::vector<uint16_t>& freqs) {
    const int n = static_cast<int>(freqs.size());
    std::vector<uint16_t> freq(2 * n, 0);
    std::copy(freqs.begin(), freqs.end(), freq.begin());
    static HuffmanWork work;
    Code c{0, std::vector<uint8_t>(n, 0xEE), std::vector<uint16_t>(n, 0xEEEE)};
    c.root = build_huffman_code(work, n, freq.data(), c.len.data(), c.code.data());
    return c;
}

uint32_t kraft_sum(const std::vector<uint8_t>& len) {
    uint32_t sum = 0;
    for (uint8_t l : len)
        if (l != 0) sum += 1u << (16 - l);
    return sum;
}

TEST(HuffmanCode, NoUsedSymbolGivesRootZeroAndNoLengths) {
    const Code c = build({0, 0, 0, 0});
    EXPECT_EQ(c.root, 0);
    EXPECT_EQ(c.len, std::vector<uint8_t>(4, 0));
    EXPECT_EQ(c.code[0], 0);
}

TEST(HuffmanCode, OneUsedSymbolIsTheRootWithCodeWordZero) {
    const Code c = build({0, 0, 9, 0, 0});
    EXPECT_EQ(c.root, 2);
    EXPECT_EQ(c.len, std::vector<uint8_t>(5, 0));
    EXPECT_EQ(c.code[2], 0);
}

TEST(HuffmanCode, RootOfTwoOrMoreSymbolsIsAnInnerNode) {
    std::vector<uint16_t> freq(19, 0);
    freq[3] = 4;
    freq[7] = 1;
    const Code c = build(freq);
    EXPECT_GE(c.root, 19);
    EXPECT_EQ(c.len[3], 1);
    EXPECT_EQ(c.len[7], 1);
    EXPECT_EQ(c.code[3], 0);
    EXPECT_EQ(c.code[7], 1);
}

// Ties go to the lower symbol first: with three equal frequencies the first two symbols
// that leave the heap (0 and 2) get the longer code words.
TEST(HuffmanCode, EqualFrequenciesFollowTheHeapOrder) {
    const Code three = build({1, 1, 1});
    EXPECT_EQ(three.len, (std::vector<uint8_t>{2, 1, 2}));
    EXPECT_EQ(three.code[0], 2);
    EXPECT_EQ(three.code[1], 0);
    EXPECT_EQ(three.code[2], 3);

    const Code four = build({5, 5, 5, 5});
    EXPECT_EQ(four.len, std::vector<uint8_t>(4, 2));
    EXPECT_EQ(four.code, (std::vector<uint16_t>{0, 1, 2, 3}));
}

TEST(HuffmanCode, CodeWordsAreCanonical) {
    const Code c = build({10, 1, 0, 3, 3, 7, 1, 20});
    EXPECT_EQ(kraft_sum(c.len), 65536u);
    // Within a length consecutive words in symbol order; shorter words sort first.
    for (size_t a = 0; a < c.len.size(); ++a)
        for (size_t b = a + 1; b < c.len.size(); ++b) {
            if (c.len[a] == 0 || c.len[b] == 0) continue;
            const uint32_t wa = static_cast<uint32_t>(c.code[a]) << (16 - c.len[a]);
            const uint32_t wb = static_cast<uint32_t>(c.code[b]) << (16 - c.len[b]);
            if (c.len[a] == c.len[b]) {
                EXPECT_LT(wa, wb);
            } else {
                EXPECT_EQ(c.len[a] < c.len[b], wa < wb);
            }
        }
}

// Fibonacci frequencies make a tree 17 levels deep; limiting leaves a complete code whose
// four least frequent symbols have 16 bits, no 15-bit word, and then 14 down to 1.
TEST(HuffmanCode, DeepTreeIsLimitedToSixteenBits) {
    std::vector<uint16_t> fib{1, 1};
    while (fib.size() < 18)
        fib.push_back(static_cast<uint16_t>(fib.end()[-1] + fib.end()[-2]));
    const Code c = build(fib);
    std::vector<uint8_t> expected{16, 16, 16, 16};
    for (int s = 4; s < 18; ++s)
        expected.push_back(static_cast<uint8_t>(18 - s));
    EXPECT_EQ(c.len, expected);
    EXPECT_EQ(kraft_sum(c.len), 65536u);
}

TEST(HuffmanCode, VeryDeepTreeStaysCompleteAndOrdered) {
    std::vector<uint16_t> fib{1, 1};
    while (fib.size() < 23)
        fib.push_back(static_cast<uint16_t>(fib.end()[-1] + fib.end()[-2]));
    fib.resize(510, 0); // the literal/length alphabet with most symbols unused
    const Code c = build(fib);
    EXPECT_EQ(kraft_sum(c.len), 65536u);
    for (int s = 0; s < 23; ++s) {
        EXPECT_GE(c.len[s], 1);
        EXPECT_LE(c.len[s], 16);
        if (s > 0) {
            EXPECT_LE(c.len[s], c.len[s - 1]) << "symbol " << s;
        }
    }
}

} // namespace
