// The writer thread of WAV output: every byte in order across chunk edges, the first failed
// write reported once and every later byte refused, and a caller held back by a slow output.
#include "cli/background_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kChunk = BackgroundWriter::kChunkBytes;

// Everything a pipe's read end gets until all its writers have closed.
std::vector<uint8_t> ReadToEnd(int fd) {
    std::vector<uint8_t> all;
    uint8_t block[65536];
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return all;
        all.insert(all.end(), block, block + n);
    }
}

// Appends of these sizes (a pattern of bytes that shows a lost, doubled or moved chunk) come
// out whole and in order, with or without a Drain between them.
TEST(BackgroundWriter, BytesComeOutInOrderAcrossChunkEdges) {
    const std::vector<std::vector<size_t>> cases = {
        {},
        {1},
        {kChunk - 1, 1},
        {kChunk},
        {kChunk + 1},
        {3528, 3528, 3528, kChunk * 3 + 17, 1, 0, 5},
        {kChunk * (BackgroundWriter::kChunks + 3) + 123}, // more than all chunks at once
    };
    for (const std::vector<size_t>& sizes : cases) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::vector<uint8_t> got;
        std::thread reader([&] { got = ReadToEnd(fds[0]); });
        std::vector<uint8_t> sent;
        {
            BackgroundWriter writer(fds[1], [](int) { ADD_FAILURE() << "no write fails here"; });
            for (size_t size : sizes) {
                std::vector<uint8_t> part(size);
                for (uint8_t& b : part)
                    b = static_cast<uint8_t>(sent.size() * 7 + (&b - part.data()) / 251);
                sent.insert(sent.end(), part.begin(), part.end());
                EXPECT_TRUE(writer.Append(part.data(), part.size()));
                if (size == 1) {
                    EXPECT_EQ(writer.Drain(), 0);
                }
            }
            EXPECT_EQ(writer.Drain(), 0);
        } // the writer is gone before the pipe closes: nothing is written after that
        close(fds[1]);
        reader.join();
        close(fds[0]);
        EXPECT_EQ(got, sent) << sizes.size() << " appends";
    }
}

TEST(BackgroundWriter, TheFirstFailedWriteIsReportedOnceAndTheRestRefused) {
    const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::atomic<int> calls{0}, seen{0};
    BackgroundWriter writer(fd, [&](int err) {
        ++calls;
        seen = err;
    });
    const std::vector<uint8_t> chunk(kChunk, 0x55);
    bool refused = false;
    for (int i = 0; i < 100 && !refused; ++i)
        refused = !writer.Append(chunk.data(), chunk.size());
    EXPECT_TRUE(refused);
    EXPECT_EQ(writer.Drain(), ENOSPC);
    EXPECT_FALSE(writer.Append(chunk.data(), 1));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(seen.load(), ENOSPC);
    close(fd);
}

// A pipe no one reads: the caller is held back once every chunk waits, instead of taking
// (and holding in memory) all it is given; reading the pipe lets it go on.
TEST(BackgroundWriter, ASlowOutputHoldsTheCallerBack) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int pipesize = fcntl(fds[1], F_GETPIPE_SZ);
    ASSERT_GT(pipesize, 0);
    constexpr size_t kTotal = 64u << 20;
    std::atomic<size_t> taken{0};
    std::thread caller([&] {
        BackgroundWriter writer(fds[1], nullptr);
        const std::vector<uint8_t> block(4096, 0xA5);
        while (taken.load() < kTotal) {
            ASSERT_TRUE(writer.Append(block.data(), block.size()));
            taken += block.size();
        }
        EXPECT_EQ(writer.Drain(), 0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The chunks, the pipe, and the block in hand at most.
    const size_t bound =
        BackgroundWriter::kChunks * kChunk + static_cast<size_t>(pipesize) + kChunk;
    EXPECT_LE(taken.load(), bound);
    std::vector<uint8_t> got;
    std::thread reader([&] { got = ReadToEnd(fds[0]); });
    caller.join();
    close(fds[1]);
    reader.join();
    close(fds[0]);
    EXPECT_EQ(got.size(), kTotal);
}

} // namespace
