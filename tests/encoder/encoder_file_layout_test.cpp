// Compress mode end to end: tarnok's file layout (4-byte size, then the stream) written
// through its output buffer.
#include "encoder_test_util.h"
#include "tarnok/tarnok.h"
#include "tests/lzh/worked_streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

// Runs the whole compress mode in memory and returns the bytes left in the output file, even when
// the run fails, so a test can check partial output. Console text goes to a temporary file that
// vanishes when closed. A null allocator is passed on as it is.
std::vector<uint8_t> compress_file(const std::vector<uint8_t>& input, int* exit_code = nullptr,
                                   const LzhAllocator* allocator = nullptr) {
    MemoryFile in(input);
    MemoryFile out;
    std::FILE* console = std::tmpfile();
    const int code = tarnok_run(TarnokMode::compress, in, out, console, allocator);
    std::fclose(console);
    if (exit_code != nullptr) *exit_code = code;
    return out.bytes;
}

// Builds the expected file: the size in four bytes, lowest first, then the stream. 300000 is
// 0x000493E0, so its field is E0 93 04 00.
std::vector<uint8_t> with_size_field(size_t size, const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> file(4 + stream.size());
    for (size_t i = 0; i < 4; ++i)
        file[i] = static_cast<uint8_t>(size >> (8 * i));
    std::copy(stream.begin(), stream.end(), file.begin() + 4);
    return file;
}

// Four of the eleven bytes are the size field, so an empty input still yields a seven-byte stream.
TEST(EncoderFileLayout, EmptyFileGivesElevenZeroBytes) {
    int code = -1;
    EXPECT_EQ(compress_file({}, &code), std::vector<uint8_t>(11, 0));
    EXPECT_EQ(code, 0);
}

class EncoderFileLayoutWorked : public testing::TestWithParam<WorkedStream> {};

TEST_P(EncoderFileLayoutWorked, CompressGivesTheSizeFieldThenTheWorkedStream) {
    const WorkedStream& w = GetParam();
    EXPECT_EQ(compress_file(w.input), with_size_field(w.input.size(), w.stream));
}

INSTANTIATE_TEST_SUITE_P(Streams, EncoderFileLayoutWorked, testing::ValuesIn(kWorkedStreams),
                         [](const testing::TestParamInfo<WorkedStream>& p) {
                             // The name becomes part of the test's name, so it must be unique
                             // among the streams and hold only characters GoogleTest accepts.
                             return std::string(p.param.name);
                         });

TEST(EncoderFileLayout, AbcGivesTheSizeFieldAndItsStream) {
    EXPECT_EQ(compress_file(bytes_of("abc")),
              (std::vector<uint8_t>{0x03, 0x00, 0x00, 0x00, 0x00, 0x03, 0x28, 0x08, 0x44, 0xC9,
                                    0x13, 0x58, 0x02, 0x60}));
}

// Streams longer than the output buffer go out in several writes, unchanged.
TEST(EncoderFileLayout, LongStreamMatchesTheBufferEncoding) {
    for (const size_t size : {size_t{20000}, size_t{300000}}) {
        const auto input = random_bytes(size, 4);
        EXPECT_TRUE(compress_file(input) ==
                    with_size_field(size, lzh_encode_buffer(input.data(), input.size())));
    }
}

// The allocator refuses every request, so its release function has nothing to free. The size of
// "abc" is already in the output when the encoder gives up, and those four bytes stay there.
TEST(EncoderFileLayout, MissingWorkingMemoryEndsWithCode203AfterTheSizeField) {
    const LzhAllocator failing{nullptr, [](void*, size_t) -> void* { return nullptr; },
                               [](void*, void*) {}};
    int code = -1;
    EXPECT_EQ(compress_file(bytes_of("abc"), &code, &failing), (std::vector<uint8_t>{3, 0, 0, 0}));
    EXPECT_EQ(code, 203);
}

} // namespace
