// tarnok's buffered file access: io_buffer is the read buffer of the input file in expand mode
// and the write buffer of the output file in compress mode.
#pragma once

#include "tarnok/encoder.h"
#include "tarnok/tarnok_file.h"

#include <cstdint>

// 64 KiB: fewer system calls than the window's 8 KiB, and the same bytes.
inline constexpr uint32_t IO_BUFFER_SIZE = 65536;

struct IoBuffer {
    TarnokFile* input = nullptr;
    TarnokFile* output = nullptr;
    // Expand: stream bytes still to hand to the bit reader (file size minus 4 at the start).
    int64_t packed_left = 0;
    // Compress: an open output refused bytes (a full disk); the run then fails, and the
    // encoder is fed no more input so that it ends soon.
    bool write_failed = false;
    uint8_t io_buffer[IO_BUFFER_SIZE] = {};
    uint32_t io_pos = 0; // next index in io_buffer (0 to IO_BUFFER_SIZE)
};

// Starts a run on the two files: io_pos 0, nothing pending.
void io_start(IoBuffer& io, TarnokFile* input, TarnokFile* output);

// Byte sink (compress): stores one byte, first writing the full buffer out when it is full.
inline void io_put_byte(IoBuffer& io, uint8_t byte);

// Writes count bytes to the output file; an open output that refuses them sets write_failed
// (and is offered nothing more). Bytes for an output that failed to open are dropped.
void io_write(IoBuffer& io, const uint8_t* bytes, uint32_t count);

// Writes the first io_pos bytes of io_buffer to the output file (io_write).
void io_flush(IoBuffer& io);

// The encoder's services over io: reads the input file directly, puts bytes into the sink.
LzhByteSource io_input_source(IoBuffer& io);
LzhByteSink io_output_sink(IoBuffer& io);

// Byte source (expand), as an LzhRefill: fills io_buffer with the next stream bytes from the
// input file (at most packed_left) and hands them over; 0 once packed_left is used up or the
// file delivers nothing more, after which the decoder reads 0 bits.
uint32_t io_refill(void* io_buffer, const uint8_t** chunk);

inline void io_put_byte(IoBuffer& io, uint8_t byte) {
    if (io.io_pos == IO_BUFFER_SIZE) io_flush(io);
    io.io_buffer[io.io_pos++] = byte;
}
