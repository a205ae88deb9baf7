// The encoder's exact output: worked streams byte for byte, and the parse (lazy matching,
// longest match, window slides) symbol by symbol.
#include "encoder_test_util.h"
#include "tests/lzh/worked_streams.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

class EncoderWorkedStream : public testing::TestWithParam<WorkedStream> {};

TEST_P(EncoderWorkedStream, EncodesToTheWorkedBytes) {
    const WorkedStream& w = GetParam();
    EXPECT_EQ(lzh_encode_buffer(w.input.data(), w.input.size()), w.stream);
}

// The table shared with the decoder tests: the short inputs, the lazy and longest-match texts,
// the digit run and the inputs around the first text slide.
INSTANTIATE_TEST_SUITE_P(Streams, EncoderWorkedStream, testing::ValuesIn(kWorkedStreams),
                         [](const testing::TestParamInfo<WorkedStream>& p) {
                             return std::string(p.param.name);
                         });

struct ParseCase {
    const char* name;
    std::string input;
    std::vector<Symbol> symbols;
};

class EncoderParse : public testing::TestWithParam<ParseCase> {};

TEST_P(EncoderParse, EmitsTheExpectedSymbols) {
    EXPECT_EQ(parse_symbols(bytes_of(GetParam().input)), GetParam().symbols);
}

std::vector<Symbol> concat(std::vector<Symbol> a, const std::vector<Symbol>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EncoderParse,
    testing::Values(
        // The second a goes out as a literal although abc matches there: bcde is longer.
        ParseCase{"LazyMatchPrefersTheNextLongerOne", "abcZbcdeWabcde",
                  concat(literals("abcZbcdeWa"), {match(4, 5)})},
        // The last abcd takes the 4-byte match at offset 7, not the 3-byte one at offset 3.
        ParseCase{"LongerBeatsNearer", "xabcdabcYabcd",
                  concat(literals("xabcd"), {match(3, 3), lit('Y'), match(4, 7)})},
        ParseCase{
            "RepeatedThreeByteMatches",
            "abcXabcYabcZ",
            {lit('a'), lit('b'), lit('c'), lit('X'), match(3, 3), lit('Y'), match(3, 3), lit('Z')}},
        ParseCase{"RunIsCutAt256", std::string(300, '-'), {lit('-'), match(256, 0), match(43, 0)}},
        // Among equally long matches the search takes the position its tree last recorded, not
        // always the nearest: the last "aba" goes to offset 8 although one lies at offset 5. A
        // faster search must keep this choice, or the streams change.
        ParseCase{"EqualLengthsKeepTheTreesChoice", "babaaabaaaabaabaaaaabab",
                  concat(literals("babaa"),
                         {match(5, 3), match(4, 4), match(5, 7), match(3, 8), lit('b')})}),
    [](const testing::TestParamInfo<ParseCase>& p) { return p.param.name; });

TEST(EncoderParse, DigitRunGivesTenLiteralsAndMatchesOf256And34) {
    std::string digits;
    for (int i = 0; i < 30; ++i)
        digits += "0123456789";
    EXPECT_EQ(parse_symbols(bytes_of(digits)),
              concat(literals("0123456789"), {match(256, 9), match(34, 9)}));
}

// Lengths that end the input just before, at and after the first slide of the text
// (16384 bytes) and at the end of the first look-ahead (16640).
class EncoderSlide : public testing::TestWithParam<size_t> {};

TEST_P(EncoderSlide, SymbolsCoverTheInputExactly) {
    for (const auto& input : {random_bytes(GetParam(), 7), music_bytes(GetParam() / 14 + 1)}) {
        std::vector<uint8_t> data(input.begin(), input.begin() + GetParam());
        const auto symbols = parse_symbols(data);
        size_t pos = 0;
        for (const Symbol& s : symbols) {
            if (s.length == 1) {
                ASSERT_EQ(data[pos], s.value) << "at " << pos;
            } else {
                const size_t distance = static_cast<size_t>(s.value) + 1;
                ASSERT_LE(distance, pos) << "match before the start at " << pos;
                ASSERT_LE(pos + s.length, data.size()) << "match past the end at " << pos;
                for (int k = 0; k < s.length; ++k)
                    ASSERT_EQ(data[pos + k], data[pos + k - distance]) << "at " << pos + k;
            }
            pos += s.length;
        }
        EXPECT_EQ(pos, data.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, EncoderSlide,
                         testing::Values(8191, 8192, 8448, 8449, 16383, 16384, 16385, 16639, 16640,
                                         16641, 40000));

TEST(EncoderParse, IncompressibleInputStillGoesOutAsBlocks) {
    const auto input = random_bytes(50000, 3);
    const auto stream = lzh_encode_buffer(input.data(), input.size());
    EXPECT_GT(stream.size(), input.size());
    EXPECT_LT(stream.size(), input.size() + input.size() / 50);
}

} // namespace

namespace {

uint32_t fnv1a(const std::vector<uint8_t>& data) {
    uint32_t h = 2166136261u;
    for (uint8_t b : data)
        h = (h ^ b) * 16777619u;
    return h;
}

struct Golden {
    size_t size;
    size_t text_packed;
    uint32_t text_hash;
    size_t random_packed;
    uint32_t random_hash;
};

// Sizes and FNV-1a hashes of the streams, recorded from this encoder after it reproduced the
// corpus's lh5 members byte for byte. On an intended change, take the new values from the
// failure message.
class EncoderGolden : public testing::TestWithParam<Golden> {};

TEST_P(EncoderGolden, StreamIsUnchanged) {
    const Golden& g = GetParam();
    const auto text = text_bytes(g.size);
    const auto random = random_bytes(g.size, 21);
    const auto text_stream = lzh_encode_buffer(text.data(), text.size());
    const auto random_stream = lzh_encode_buffer(random.data(), random.size());
    EXPECT_EQ(text_stream.size(), g.text_packed);
    EXPECT_EQ(fnv1a(text_stream), g.text_hash) << std::hex << fnv1a(text_stream);
    EXPECT_EQ(random_stream.size(), g.random_packed);
    EXPECT_EQ(fnv1a(random_stream), g.random_hash) << std::hex << fnv1a(random_stream);
}

// Around the first slide of the text (16384) and the end of its look-ahead (16640), and an
// input of many blocks and slides.
INSTANTIATE_TEST_SUITE_P(Sizes, EncoderGolden,
                         testing::Values(Golden{16384, 2880, 0x238D1841, 16469, 0xC87C4B60},
                                         Golden{16385, 2880, 0xD89D5E2B, 16471, 0x043603AA},
                                         Golden{16639, 2915, 0xC3A7D188, 16724, 0x9340A7D2},
                                         Golden{16640, 2915, 0xC2933F78, 16725, 0xC3B7A461},
                                         Golden{1100000, 173952, 0x88035E3C, 1103614, 0xEB113CEB}));

} // namespace
