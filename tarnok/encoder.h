// tarnok's compress mode: turns a byte source into one LZH stream (8 KiB window, lazy
// matching, Huffman codes rebuilt per block). The output for a given input is fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Where the encoder reads its input: read fills dest with up to max bytes and returns how
// many it wrote; 0 means the input is used up (a read error counts as the end).
struct LzhByteSource {
    void* context = nullptr;
    uint32_t (*read)(void* context, uint8_t* dest, uint32_t max) = nullptr;
    // The bytes the source expects to deliver, 0 when unknown: with it the encoder chooses how
    // to search a small input without reading ahead. The stream does not depend on it.
    uint64_t size_hint = 0;
};

// Where the encoder writes the stream, one byte at a time. The sink keeps its own record
// of write failures; the encoder does not look back at what it wrote.
struct LzhByteSink {
    void* context = nullptr;
    void (*put)(void* context, uint8_t byte) = nullptr;
};

// Where the encoder obtains its working memory: its ~10 KiB state record with the code tables,
// then four blocks of 262,400 bytes together; for an input of 4 MB or more also one block of
// about 100 MB for the parallel search, whose refusal only keeps the search on one thread. allocate returns memory aligned as malloc's, or
// nullptr when it cannot be had; release gets back every block allocate gave.
struct LzhAllocator {
    void* context = nullptr;
    void* (*allocate)(void* context, size_t bytes) = nullptr;
    void (*release)(void* context, void* block) = nullptr;
};

enum class LzhEncodeStatus {
    ok,
    out_of_memory, // nothing was read or written; tarnok ends with "Runtime error 203 at ..."
};

// Compresses everything source delivers into sink as one bare LZH stream (no size field),
// final fill bits included. An empty source gives the 7-byte stream of zeros. allocator
// nullptr means the C heap. On out_of_memory nothing has been read or written. An input of
// 4 MB or more is searched for matches on several threads (tarnok/parallel_search.h), with
// the same stream; source and sink are called on the calling thread only.
LzhEncodeStatus lzh_encode(const LzhByteSource& source, const LzhByteSink& sink,
                           const LzhAllocator* allocator = nullptr);

// Convenience for tests and tools: the bare LZH stream of size bytes at data (no size field).
// An empty result means the working memory could not be had (a real stream is never empty).
// The vector's own growth follows the standard library's allocation rules.
std::vector<uint8_t> lzh_encode_buffer(const uint8_t* data, size_t size);
