// tarnok's buffered file access.
#include "tarnok/io_buffer.h"

#include <algorithm>

void io_start(IoBuffer& io, TarnokFile* input, TarnokFile* output) {
    io.input = input;
    io.output = output;
    io.packed_left = 0;
    io.write_failed = false;
    io.io_pos = 0;
}

void io_flush(IoBuffer& io) {
    if (io.io_pos != 0) io_write(io, io.io_buffer, io.io_pos);
    // Reset even when the write was refused, so that io_put_byte has room again and cannot run
    // past the buffer.
    io.io_pos = 0;
}

void io_write(IoBuffer& io, const uint8_t* bytes, uint32_t count) {
    if (io.write_failed) return;
    if (!io.output->Write(bytes, count) && io.output->IsOpen()) io.write_failed = true;
}

uint32_t io_refill(void* context, const uint8_t** chunk) {
    IoBuffer& io = *static_cast<IoBuffer*>(context);
    if (io.packed_left <= 0) return 0;
    // The minimum is taken in 64 bits, so a packed_left beyond 32 bits is not cut before the
    // comparison.
    const uint32_t want = static_cast<uint32_t>(std::min<int64_t>(io.packed_left, IO_BUFFER_SIZE));
    // A file that delivers fewer bytes than its size promised ends the stream there.
    const uint32_t got = io.input->Read(io.io_buffer, want);
    // Zeroing the rest after an empty read makes later calls return 0 without asking the file
    // again.
    io.packed_left = got == 0 ? 0 : io.packed_left - got;
    *chunk = io.io_buffer;
    return got;
}

namespace {
uint32_t read_input(void* context, uint8_t* dest, uint32_t max) {
    IoBuffer& io = *static_cast<IoBuffer*>(context);
    return io.write_failed ? 0 : io.input->Read(dest, max);
}
void put_output(void* context, uint8_t byte) {
    io_put_byte(*static_cast<IoBuffer*>(context), byte);
}
} // namespace

LzhByteSource io_input_source(IoBuffer& io) {
    // size_hint stays 0 (unknown). The source keeps a pointer to io, which must outlive it.
    return LzhByteSource{&io, read_input};
}

LzhByteSink io_output_sink(IoBuffer& io) {
    // The last bytes stay in io_buffer until io_flush is called after encoding.
    return LzhByteSink{&io, put_output};
}
