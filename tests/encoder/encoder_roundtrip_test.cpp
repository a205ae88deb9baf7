// What the encoder writes unpacks with the decoder to the original bytes.
#include "encoder_test_util.h"
#include "lzh/lzh.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Encodes input, unpacks the stream and compares the result. A failed ASSERT returns from this
// helper only, so a caller's loop still goes on to its next input.
void expect_round_trip(const std::vector<uint8_t>& input) {
    const std::vector<uint8_t> stream = lzh_encode_buffer(input.data(), input.size());
    ASSERT_GE(stream.size(), 7u);
    // One spare byte past the unpacked size holds a marker that must survive the unpacking. It
    // also gives the empty input a real buffer to pass.
    std::vector<uint8_t> output(input.size() + 1, 0xA5);
    ASSERT_EQ(lzh_unpack(stream.data(), static_cast<uint32_t>(stream.size()),
                         static_cast<uint32_t>(input.size()), output.data()),
              LZH_UNPACK_OK);
    EXPECT_EQ(output.back(), 0xA5) << "wrote past the unpacked size";
    output.pop_back();
    // Comparing inside EXPECT_TRUE reports only the first differing offset instead of printing
    // both vectors.
    EXPECT_TRUE(output == input)
        << "first difference at "
        << std::mismatch(output.begin(), output.end(), input.begin()).first - output.begin();
}

// Runs of 1 to 700 equal bytes, the last one cut to fit n. Many are longer than 256, the longest
// match, so they need several matches.
std::vector<uint8_t> runs(size_t n) {
    std::vector<uint8_t> out;
    uint32_t x = 99;
    while (out.size() < n) {
        x = x * 1103515245u + 12345u;
        out.insert(out.end(), 1 + (x >> 16) % 700, static_cast<uint8_t>(x >> 8));
    }
    out.resize(n);
    return out;
}

struct Input {
    const char* name;
    std::vector<uint8_t> (*make)(size_t);
};

const Input kInputs[] = {
    {"Text", text_bytes},
    {"Runs", runs},
    {"Random", [](size_t n) { return random_bytes(n, 11); }},
    {"Music",
     [](size_t n) {
         // One frame more than n / 14 always gives enough bytes to cut: n = 255 makes 19 frames,
         // 266 bytes.
         auto m = music_bytes(n / 14 + 1);
         m.resize(n);
         return m;
     }},
    {"Zeros", [](size_t n) { return std::vector<uint8_t>(n, 0); }},
};

class EncoderRoundTrip : public testing::TestWithParam<size_t> {};

TEST_P(EncoderRoundTrip, UnpacksToTheInput) {
    for (const Input& in : kInputs) {
        SCOPED_TRACE(in.name);
        expect_round_trip(in.make(GetParam()));
    }
}

// Around the decoder's 8192-byte pieces, the encoder's 16384-byte text slide and its
// 16384-byte symbol buffer, and well past 1 MiB.
INSTANTIATE_TEST_SUITE_P(Sizes, EncoderRoundTrip,
                         testing::Values(0, 1, 2, 3, 255, 256, 257, 8191, 8192, 8193, 16383, 16384,
                                         16385, 16639, 16640, 16641, 100000, (1u << 20) + 77777));

TEST(EncoderRoundTrip, MatchAcrossAPieceBoundaryIsCopied) {
    // The same 600 bytes at 7800 and at 8000: the second copy's match spans byte 8192.
    std::vector<uint8_t> input = random_bytes(9000, 5);
    // Bytes 7400 to 7999 are repeated from 8000 on, so a 256-byte match starting at 8000 runs to
    // 8256.
    std::copy(input.begin() + 7400, input.begin() + 8000, input.begin() + 8000);
    const auto symbols = parse_symbols(input);
    size_t pos = 0;
    bool spans = false;
    for (const Symbol& s : symbols) {
        if (s.length > 1 && pos < 8192 && pos + s.length > 8192) spans = true;
        pos += s.length;
    }
    // Without such a match the round trip below would not exercise the boundary.
    EXPECT_TRUE(spans);
    expect_round_trip(input);
}

TEST(EncoderRoundTrip, FarthestOffsetsAreReached) {
    // A block repeated at exactly the window's reach: distance 8191 (offset 8190).
    std::vector<uint8_t> input = random_bytes(8191, 8);
    // Copied out first, since a vector must not insert a range of its own elements.
    const std::vector<uint8_t> copy(input.begin(), input.begin() + 500);
    input.insert(input.end(), copy.begin(), copy.end());
    const auto symbols = parse_symbols(input);
    ASSERT_FALSE(symbols.empty());
    // Index 8191 equals the input position only while every earlier symbol is a literal.
    EXPECT_EQ(symbols[8191], match(256, 8190));
    expect_round_trip(input);
}

} // namespace
