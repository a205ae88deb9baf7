// tarnok's expand loop on the shared decoding core.
#include "tarnok/expand.h"

#include "lzh/lzh_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// The decoder record of the run (tarnok does one job per process).
LzhDecoder expanddecoder;

void* heap_allocate(void*, size_t bytes) {
    return std::malloc(bytes);
}
void heap_release(void*, void* block) {
    std::free(block);
}
constexpr LzhAllocator kHeap{nullptr, heap_allocate, heap_release};

// Finished pieces are gathered and written 32 at a time: fewer, larger writes.
constexpr uint32_t kBatchSize = 32 * LZH_WINDOW_SIZE;
uint8_t batch[kBatchSize];
} // namespace

ExpandStatus tarnok_expand(IoBuffer& io, int32_t full_size, const LzhAllocator* allocator) {
    const LzhAllocator& memory = allocator != nullptr ? *allocator : kHeap;
    auto* window = static_cast<uint8_t*>(memory.allocate(memory.context, LZH_WINDOW_SIZE));
    if (window == nullptr) return ExpandStatus::out_of_memory;
    // Cleared like the in-process decoder's, so a corrupt match before the first byte copies
    // zeros rather than whatever the heap held.
    std::memset(window, 0, LZH_WINDOW_SIZE);

    LzhDecoder& d = expanddecoder;
    d.input = nullptr;
    d.input_left = 0;
    d.refill = io_refill;
    d.refill_context = &io;
    d.count_zero_as_65536 = true; // tarnok's block counter is 16 bits wide
    d.window = window;
    lzh_reset(d);

    // An output that could not be created takes nothing, but the stream is still decoded to its
    // end: a corrupt one ends with bad_table whatever the output.
    const bool writing = io.output->IsOpen();
    uint32_t batched = 0;
    auto write_batch = [&]() {
        const bool written = !writing || batched == 0 || io.output->Write(batch, batched);
        batched = 0;
        return written;
    };
    ExpandStatus status = ExpandStatus::ok;
    while (full_size > 0) {
        const uint32_t n = std::min(static_cast<uint32_t>(full_size), LZH_WINDOW_SIZE);
        if (lzh_decode_piece(d, n) != LzhResult::ok) {
            status = ExpandStatus::bad_table;
            break;
        }
        if (writing) {
            std::memcpy(batch + batched, window, n);
            batched += n;
            // Nothing more can reach an open output that refused bytes (a full disk): stop
            // rather than decode up to 2 GiB that a corrupt size field may ask for.
            if (batched == kBatchSize && !write_batch()) {
                status = ExpandStatus::write_failed;
                break;
            }
        }
        full_size -= static_cast<int32_t>(n);
    }
    // The pieces finished before a bad table stay in the output.
    if (status != ExpandStatus::write_failed && !write_batch() && status == ExpandStatus::ok) {
        status = ExpandStatus::write_failed;
    }
    d.window = nullptr;
    memory.release(memory.context, window);
    return status;
}
