// tarnok's command line and compressed-file layout.
#include "tarnok/tarnok.h"

#include "lzh/lzh_format.h"
#include "tarnok/expand.h"
#include "tarnok/io_buffer.h"

#include <csignal>
#include <cstring>

namespace {

// DOS line ends, as the program always wrote them.
constexpr char kUsage[] = "Usage :\r\n"
                          "To compress infile into outfile : TARNOK infile outfile\r\n"
                          "To expand infile into outfile :   TARNOK infile outfile E\r\n";

// The run-time error of missing working memory; the location names the mode that wanted it.
int report_no_memory(std::FILE* console, const char* location) {
    std::fprintf(console, "Runtime error %d at %s.\r\n", TARNOK_EXIT_NO_MEMORY, location);
    std::fflush(console);
    return TARNOK_EXIT_NO_MEMORY;
}

// A run refused or failed with a message (exit 1).
int report(std::FILE* console, const char* message) {
    std::fputs(message, console);
    std::fflush(console);
    return TARNOK_EXIT_FAILED;
}

// A write the output refused (a full disk, a file-size limit): the run has failed.
int report_write_failure(std::FILE* console) {
    return report(console, "Couldn't write the output file\r\n");
}

// The one io_buffer of the run.
IoBuffer runbuffer;

int compress(IoBuffer& io, std::FILE* console, const LzhAllocator* allocator) {
    const int64_t full_size = io.input->Size();
    if (full_size > TARNOK_MAX_INPUT) {
        // The size field could not carry it, and the file would expand to nothing.
        return report(console, "Input file too large\r\n");
    }
    // Straight to the file, before the encoder asks for its memory: a run that ends with 203
    // leaves the field alone in the output.
    const auto size = static_cast<uint32_t>(full_size);
    uint8_t field[4];
    for (uint32_t i = 0; i < 4; ++i)
        field[i] = static_cast<uint8_t>(size >> (8 * i));
    io_write(io, field, sizeof field);
    LzhByteSource source = io_input_source(io);
    source.size_hint = size;
    if (lzh_encode(source, io_output_sink(io), allocator) != LzhEncodeStatus::ok) {
        return report_no_memory(console, "compress");
    }
    io_flush(io);
    return io.write_failed ? report_write_failure(console) : TARNOK_EXIT_OK;
}

int expand(IoBuffer& io, std::FILE* console, const LzhAllocator* allocator) {
    io.packed_left = io.input->Size() - 4; // may go below 0: no stream bytes then
    uint8_t field[4] = {};                 // bytes a short file lacks read as 0
    io.input->Read(field, sizeof field);
    const uint32_t size = static_cast<uint32_t>(field[0]) | static_cast<uint32_t>(field[1]) << 8 |
                          static_cast<uint32_t>(field[2]) << 16 |
                          static_cast<uint32_t>(field[3]) << 24;
    // Signed: a size field with the top bit set expands to an empty file.
    const auto full_size = static_cast<int32_t>(size);
    switch (tarnok_expand(io, full_size, allocator)) {
    case ExpandStatus::ok:
        return TARNOK_EXIT_OK;
    case ExpandStatus::bad_table:
        return TARNOK_EXIT_FAILED; // no message
    case ExpandStatus::write_failed:
        return report_write_failure(console);
    case ExpandStatus::out_of_memory:
        break;
    }
    return report_no_memory(console, "expand");
}

} // namespace

int tarnok_run(TarnokMode mode, TarnokFile& input, TarnokFile& output, std::FILE* console,
               const LzhAllocator* allocator) {
    IoBuffer& io = runbuffer;
    io_start(io, &input, &output);
    return mode == TarnokMode::compress ? compress(io, console, allocator)
                                        : expand(io, console, allocator);
}

int tarnok_main(int argc, const char* const* argv, std::FILE* console) {
    const int arguments = argc - 1;
    if (arguments < 2 || arguments > 3) {
        std::fwrite(kUsage, 1, sizeof kUsage - 1, console);
        std::fflush(console);
        return TARNOK_EXIT_OK;
    }
    // The text of the third argument is not examined.
    const TarnokMode mode = arguments == 2 ? TarnokMode::compress : TarnokMode::expand;
    // A file-size limit then fails the write that passes it, which is reported, instead of
    // killing the run.
    std::signal(SIGXFSZ, SIG_IGN);
    // A failed open is not an error: that file reads nothing and drops writes.
    DiskFile input;
    input.OpenForReading(argv[1]);
    // The size field needs the input's length before the stream: a device or a FIFO has none.
    const DiskFile::Kind kind = input.kind();
    if (mode == TarnokMode::compress && kind != DiskFile::Kind::none &&
        kind != DiskFile::Kind::regular) {
        return report(console, "Input is not a regular file\r\n");
    }
    DiskFile output;
    if (output.Create(argv[2], input) == DiskFile::CreateResult::same_as_input) {
        return report(console, "Input and output are the same file\r\n");
    }
    int code = tarnok_run(mode, input, output, console);
    if (!output.Close() && code == TARNOK_EXIT_OK) code = report_write_failure(console);
    return code;
}
