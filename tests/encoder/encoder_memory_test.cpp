// Working memory: a failure at any of the allocations is reported, writes nothing and
// releases what was obtained.
#include "tarnok/encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Counts what the encoder asks for and gives back. Only granted requests advance allocations, so
// it doubles as the index of the next request.
struct CountingAllocator {
    int fail_at = -1; // index of the allocation that fails, -1 for none
    int allocations = 0;
    int releases = 0;
    size_t bytes = 0;
};

// A template whose context is null. Both functions dereference the context, so it must be copied
// and pointed at a CountingAllocator before use, as encode_with does.
const LzhAllocator kCounting{nullptr,
                             [](void* c, size_t n) -> void* {
                                 auto* a = static_cast<CountingAllocator*>(c);
                                 // A refusal leaves the count as it was, so once fail_at is
                                 // reached every later request is refused too.
                                 if (a->allocations == a->fail_at) return nullptr;
                                 ++a->allocations;
                                 a->bytes += n;
                                 return std::malloc(n);
                             },
                             [](void* c, void* block) {
                                 ++static_cast<CountingAllocator*>(c)->releases;
                                 std::free(block);
                             }};

struct EncodeRun {
    LzhEncodeStatus status;
    int reads;
    int bytes_written;
};

// Encodes a fixed nine-byte text with the given counters and reports how often the source was
// called and how many bytes came out.
EncodeRun encode_with(CountingAllocator& counting) {
    static const uint8_t text[] = "abcabcabc";
    // Source and sink share this record through their context pointers. It lives on the stack,
    // which suffices because it is used only during the lzh_encode call.
    struct Io {
        int reads = 0;
        int written = 0;
        size_t pos = 0;
    } io;
    const LzhByteSource source{&io, [](void* c, uint8_t* dest, uint32_t max) -> uint32_t {
                                   auto* s = static_cast<Io*>(c);
                                   ++s->reads;
                                   uint32_t n = 0;
                                   // The terminating NUL is left out of the input. With max 4,
                                   // successive calls would return 4, 4, 1 and then 0, which marks
                                   // the end.
                                   while (n < max && s->pos < sizeof text - 1)
                                       dest[n++] = text[s->pos++];
                                   return n;
                               }};
    // The byte's value is dropped, since these tests only ask whether anything was written.
    const LzhByteSink sink{&io, [](void* c, uint8_t) { ++static_cast<Io*>(c)->written; }};
    LzhAllocator allocator = kCounting;
    allocator.context = &counting;
    const LzhEncodeStatus status = lzh_encode(source, sink, &allocator);
    return {status, io.reads, io.written};
}

// The state record, then the text, the tree's entries, its bucket heads and the symbol buffer.
constexpr int kAllocations = 5;

TEST(EncoderMemory, ObtainsTheStateAndFourBlocksAndReleasesAll) {
    CountingAllocator counting;
    const EncodeRun run = encode_with(counting);
    EXPECT_EQ(run.status, LzhEncodeStatus::ok);
    EXPECT_GT(run.bytes_written, 0);
    EXPECT_EQ(counting.allocations, kAllocations);
    EXPECT_EQ(counting.releases, kAllocations);
    // A lower bound on the sum of the requested sizes, without the heap's own overhead.
    EXPECT_GE(counting.bytes, 262400u);
}

// Fails each request in turn. With fail_at 2, two blocks are granted, the third is refused, and
// both granted blocks must be released.
TEST(EncoderMemory, EveryFailedAllocationIsReportedBeforeAnyInputOrOutput) {
    for (int fail_at = 0; fail_at < kAllocations; ++fail_at) {
        CountingAllocator counting;
        counting.fail_at = fail_at;
        const EncodeRun run = encode_with(counting);
        EXPECT_EQ(run.status, LzhEncodeStatus::out_of_memory) << "allocation " << fail_at;
        EXPECT_EQ(run.reads, 0);
        EXPECT_EQ(run.bytes_written, 0);
        EXPECT_EQ(counting.allocations, fail_at) << "asked again after a failure";
        EXPECT_EQ(counting.releases, counting.allocations);
    }
}

} // namespace
