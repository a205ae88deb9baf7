// tarnok's run in process, on files in memory: missing working memory, inputs too large
// for the size field, the size field written only with the stream, huge size fields and a
// full disk.
#include "tarnok/tarnok.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

TEST(TarnokRun, MissingMemoryEndsWithRuntimeError203) {
    // Compress writes the size field before the encoder asks for memory; expand writes nothing.
    const struct {
        TarnokMode mode;
        const char* message;
        std::vector<uint8_t> output;
    } cases[] = {{TarnokMode::compress, "Runtime error 203 at compress.\r\n", {11, 0, 0, 0}},
                 {TarnokMode::expand, "Runtime error 203 at expand.\r\n", {}}};
    for (const auto& c : cases) {
        MemoryFile input({0x03, 0x00, 0x00, 0x00, 0x00, 0x03, 0x28, 0x08, 0x44, 0xC9, 0x13});
        MemoryFile output;
        Console console;
        EXPECT_EQ(tarnok_run(c.mode, input, output, console.get(), &kNoMemory),
                  TARNOK_EXIT_NO_MEMORY);
        EXPECT_EQ(console.Text(), c.message);
        EXPECT_EQ(output.bytes, c.output);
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

// A 10-byte file whose size field claims far more than its stream holds.
MemoryFile TinyFileClaiming(uint32_t size) {
    return MemoryFile({static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                       static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24), 0, 0, 0,
                       0, 0, 0});
}

// Counts what reaches it without keeping it.
class CountingFile final : public TarnokFile {
  public:
    uint32_t Read(uint8_t*, uint32_t) override { return 0; }
    bool Write(const uint8_t* source, uint32_t count) override {
        largest_piece = std::max(largest_piece, count);
        last_piece = count;
        for (uint32_t i = 0; i < count; ++i)
            nonzero += source[i] != 0;
        total += count;
        return true;
    }
    int64_t Size() override { return 0; }

    uint64_t total = 0;
    uint64_t nonzero = 0;
    uint32_t largest_piece = 0;
    uint32_t last_piece = 0;
};

TEST(TarnokRun, HugeSizeFieldOnATinyFileWritesExactlyThatManyZerosInPieces) {
    MemoryFile input = TinyFileClaiming((3u << 20) + 5);
    CountingFile output;
    Console console;
    EXPECT_EQ(tarnok_run(TarnokMode::expand, input, output, console.get()), TARNOK_EXIT_OK);
    EXPECT_EQ(output.total, (3u << 20) + 5);
    EXPECT_EQ(output.nonzero, 0u);
    EXPECT_EQ(output.largest_piece, 32u * 8192u); // batches of 32 pieces
    EXPECT_EQ(output.last_piece, 5u);
    EXPECT_EQ(console.Text(), "");
}

TEST(TarnokRun, FullDiskEndsTheExpandAtTheFirstRefusedPiece) {
    // The size field claims 2 GiB - 1; the disk takes 20000 bytes of the first batch of 32
    // pieces, and no further piece is decoded or offered.
    MemoryFile input = TinyFileClaiming(0x7FFFFFFFu);
    MemoryFile output;
    output.capacity = 20000;
    Console console;
    EXPECT_EQ(tarnok_run(TarnokMode::expand, input, output, console.get()), TARNOK_EXIT_FAILED);
    EXPECT_EQ(output.write_calls, 1);
    EXPECT_EQ(output.bytes, std::vector<uint8_t>(20000, 0));
    EXPECT_EQ(console.Text(), "Couldn't write the output file\r\n");
}

TEST(TarnokRun, FullDiskFailsTheCompressAndStopsReadingTheInput) {
    // 1 MiB that does not compress; the disk takes 10000 bytes. Once a write is refused the
    // encoder gets no more input, so the run ends without reading the rest.
    std::vector<uint8_t> text(1u << 20);
    uint32_t x = 3;
    for (auto& b : text) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    MemoryFile input(text);
    MemoryFile output;
    output.capacity = 10000;
    Console console;
    EXPECT_EQ(tarnok_run(TarnokMode::compress, input, output, console.get()), TARNOK_EXIT_FAILED);
    EXPECT_EQ(console.Text(), "Couldn't write the output file\r\n");
    EXPECT_EQ(output.bytes.size(), 10000u);
    EXPECT_LT(input.read_pos, text.size());
}

TEST(TarnokRun, DiskFileReportsAWriteThatDidNotGoOut) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    DiskFile full;
    DiskFile none;
    ASSERT_EQ(full.Create("/dev/full", none), DiskFile::CreateResult::created);
    ASSERT_TRUE(full.IsOpen());
    const std::vector<uint8_t> piece(8192, 0x5A);
    EXPECT_FALSE(full.Write(piece.data(), static_cast<uint32_t>(piece.size())));
    DiskFile unopened;
    EXPECT_EQ(unopened.Create("/no/such/folder/out", none), DiskFile::CreateResult::failed);
    EXPECT_FALSE(unopened.Write(piece.data(), 1));
}

} // namespace
