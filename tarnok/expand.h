// tarnok's expand mode: the LZH decoding core over the input file after its size field,
// each finished piece written straight to the output file.
#pragma once

#include "tarnok/encoder.h"
#include "tarnok/io_buffer.h"

enum class ExpandStatus {
    ok,
    bad_table,     // a corrupt stream; the pieces finished before it stay in the output
    out_of_memory, // the 8192-byte window could not be had; nothing was read or written
    write_failed,  // an open output refused a piece (a full disk); the pieces before it stay
};

// Expands full_size bytes (signed: 0 or below gives nothing) of the stream that io's input
// file delivers past its size field into io's output, decoded in pieces of at most 8192
// bytes and written in batches of 32 pieces (the last batch and a bad table's shorter); bits
// past the stream read as 0. Stops with write_failed at the first piece an open output
// refuses; an output that failed to open is skipped while the whole stream is decoded.
// packed_left must hold the stream bytes available. allocator nullptr means the C heap.
ExpandStatus tarnok_expand(IoBuffer& io, int32_t full_size, const LzhAllocator* allocator);
