// tarnok's run in process, on files in memory: missing working memory, inputs too large
// for the size field, and the size field written only with the stream.
#include "tarnok/tarnok.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Captures what a run writes to its console.
class Console {
  public:
    Console() : file_(std::tmpfile()) {}
    ~Console() { std::fclose(file_); }
    std::FILE* get() const { return file_; }
    std::string Text() const {
        std::rewind(file_);
        std::string text;
        for (int c; (c = std::fgetc(file_)) != EOF;)
            text.push_back(static_cast<char>(c));
        return text;
    }

  private:
    std::FILE* file_;
};

void* refuse(void*, size_t) {
    return nullptr;
}
void release(void*, void*) {}
constexpr LzhAllocator kNoMemory{nullptr, refuse, release};

TEST(TarnokRun, MissingMemoryEndsWithRuntimeError203AndWritesNothing) {
    const struct {
        TarnokMode mode;
        const char* message;
    } cases[] = {{TarnokMode::compress, "Runtime error 203 at compress.\r\n"},
                 {TarnokMode::expand, "Runtime error 203 at expand.\r\n"}};
    for (const auto& c : cases) {
        MemoryFile input({0x03, 0x00, 0x00, 0x00, 0x00, 0x03, 0x28, 0x08, 0x44, 0xC9, 0x13});
        MemoryFile output;
        Console console;
        EXPECT_EQ(tarnok_run(c.mode, input, output, console.get(), &kNoMemory),
                  TARNOK_EXIT_NO_MEMORY);
        EXPECT_EQ(console.Text(), c.message);
        // No size field without a stream: an empty output cannot pass for a packed file.
        EXPECT_TRUE(output.bytes.empty());
    }
}

TEST(TarnokRun, InputTooLargeForTheSizeFieldIsRefused) {
    MemoryFile input({1, 2, 3});
    input.reported_size = int64_t{1} << 31;
    MemoryFile output;
    Console console;
    EXPECT_EQ(tarnok_run(TarnokMode::compress, input, output, console.get()), TARNOK_EXIT_FAILED);
    EXPECT_EQ(console.Text(), "Input file too large\r\n");
    EXPECT_TRUE(output.bytes.empty());
}

TEST(TarnokRun, LargestInputTheSizeFieldCarriesIsAccepted) {
    // Reported as 2^31 - 1 bytes, of which 3 are there: the field says what the size said.
    MemoryFile input({1, 2, 3});
    input.reported_size = TARNOK_MAX_INPUT;
    MemoryFile output;
    Console console;
    EXPECT_EQ(tarnok_run(TarnokMode::compress, input, output, console.get()), TARNOK_EXIT_OK);
    ASSERT_GE(output.bytes.size(), 4u);
    EXPECT_EQ(output.bytes[0], 0xFF);
    EXPECT_EQ(output.bytes[3], 0x7F);
}

} // namespace
