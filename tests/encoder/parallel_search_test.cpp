// The parallel match search gives the one-thread search's streams: inputs of every kind, sizes
// at the edges of its segments and batches, a source that delivers in small pieces, guesses
// that are wrong, and memory that cannot be had.
#include "encoder_test_util.h"
#include "parallel_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr size_t kBatch = 131072;
constexpr size_t kLookAhead = 16640; // held past a batch's segments

// Encodes data from a source that hands out at most piece bytes a call, as a pipe does.
std::vector<uint8_t> encode_in_pieces(const std::vector<uint8_t>& data, size_t piece,
                                      const LzhAllocator* allocator = nullptr) {
    struct Pieces {
        const std::vector<uint8_t>* data;
        size_t pos;
        size_t piece;
    } pieces{&data, 0, piece};
    const LzhByteSource source{
        &pieces, [](void* c, uint8_t* dest, uint32_t max) -> uint32_t {
            auto* p = static_cast<Pieces*>(c);
            const size_t n = std::min({size_t{max}, p->piece, p->data->size() - p->pos});
            std::copy_n(p->data->begin() + p->pos, n, dest);
            p->pos += n;
            return static_cast<uint32_t>(n);
        }};
    std::vector<uint8_t> out;
    const LzhByteSink sink{
        &out, [](void* c, uint8_t b) { static_cast<std::vector<uint8_t>*>(c)->push_back(b); }};
    if (lzh_encode(source, sink, allocator) != LzhEncodeStatus::ok) out.clear();
    return out;
}

std::vector<uint8_t> mixed(size_t n) {
    std::vector<uint8_t> out;
    for (uint32_t part = 0; out.size() < n; ++part) {
        const size_t len = 5000 + part * 7919 % 40000;
        std::vector<uint8_t> piece = part % 3 == 0   ? text_bytes(len)
                                     : part % 3 == 1 ? random_bytes(len, part)
                                                     : music_bytes(len / 14 + 1);
        out.insert(out.end(), piece.begin(), piece.end());
    }
    out.resize(n);
    return out;
}

struct Case {
    const char* name;
    std::vector<uint8_t> data;
};

std::vector<Case> cases() {
    return {
        {"random", random_bytes(400000, 7)},
        {"text", text_bytes(600000)},
        {"music", music_bytes(40000)},
        {"one byte", std::vector<uint8_t>(500000, 'a')},
        {"mixed", mixed(700000)},
        // The last segment ends on a batch's end, or one byte after it.
        {"batches", text_bytes(4 * kBatch + kLookAhead)},
        {"batches + 1", text_bytes(4 * kBatch + kLookAhead + 1)},
        // The next batch holds nothing new, or one byte.
        {"look-ahead", text_bytes(2 * kBatch + kLookAhead)},
        {"look-ahead + 1", text_bytes(2 * kBatch + kLookAhead + 1)},
        {"segments", random_bytes(5 * 65536, 3)},
    };
}

TEST(ParallelSearch, GivesTheOneThreadStreamForEveryKindOfInput) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> expected = one_thread_stream(c.data);
        ParallelScope scope;
        EXPECT_TRUE(encode_in_pieces(c.data, 4099) == expected);
        EXPECT_TRUE(scope.stats.used);
        EXPECT_GT(scope.stats.segments, 2);
    }
}

TEST(ParallelSearch, GuessesWithoutWarmUpAreSearchedAgainUpToACheckPointWhereTheyAgree) {
    LzhParallelTuning tuning = small_parallel_tuning();
    tuning.warmup = 0;
    int early = 0;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> expected = one_thread_stream(c.data);
        ParallelScope scope(tuning);
        EXPECT_TRUE(encode_in_pieces(c.data, 1 << 20) == expected);
        EXPECT_GT(scope.stats.redone, 0);
        early += scope.stats.stopped_early;
    }
    EXPECT_GT(early, 0);
}

// Words of a small vocabulary in random order, as the timing script's text.
std::vector<uint8_t> words_text(size_t n) {
    static const char* const words[] = {"the",    "chip",     "plays",    "a",     "tune",
                                        "with",   "three",    "tones",    "noise", "and",
                                        "one",    "envelope", "while",    "each",  "frame",
                                        "brings", "fourteen", "register", "values"};
    std::vector<uint8_t> out;
    uint32_t x = 2463534242u;
    while (out.size() < n) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const std::string w = std::string(words[x % 19]) + " ";
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(n);
    return out;
}

TEST(ParallelSearch, AGuessOffOnlyInTheFlagsOfRootsChildrenKeepsItsResults) {
    // Here the children of roots are seldom passed through: their flags stay as the warm-up
    // left them.
    LzhParallelTuning tuning = small_parallel_tuning();
    tuning.segment = 131072;
    tuning.warmup = 393216;
    tuning.batch = 262144;
    const std::vector<uint8_t> data = words_text(1000000);
    const std::vector<uint8_t> expected = one_thread_stream(data);
    ParallelScope scope(tuning);
    EXPECT_TRUE(encode_in_pieces(data, 1 << 20) == expected);
    EXPECT_GT(scope.stats.mended, 0);
}

TEST(ParallelSearch, GoesOnAloneWhenItsMemoryIsRefused) {
    struct Count {
        int allocations = 0;
        int releases = 0;
    } count;
    const LzhAllocator small_blocks{&count,
                                    [](void* c, size_t n) -> void* {
                                        if (n > (1u << 20)) return nullptr;
                                        ++static_cast<Count*>(c)->allocations;
                                        return std::malloc(n);
                                    },
                                    [](void* c, void* block) {
                                        ++static_cast<Count*>(c)->releases;
                                        std::free(block);
                                    }};
    const std::vector<uint8_t> data = mixed(300000);
    const std::vector<uint8_t> expected = one_thread_stream(data);
    ParallelScope scope;
    EXPECT_TRUE(encode_in_pieces(data, 4099, &small_blocks) == expected);
    EXPECT_FALSE(scope.stats.used);
    EXPECT_EQ(count.allocations, 5);
    EXPECT_EQ(count.releases, 5);
}

} // namespace
