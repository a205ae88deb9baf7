// tarnok's command line and compressed-file layout.
#include "tarnok/tarnok.h"

#include "lzh/lzh_format.h"
#include "tarnok/expand.h"
#include "tarnok/io_buffer.h"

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

// The one io_buffer of the run.
IoBuffer runbuffer;

int compress(IoBuffer& io, std::FILE* console, const LzhAllocator* allocator) {
    const int64_t full_size = io.input->Size();
    if (full_size > TARNOK_MAX_INPUT) {
        // The size field could not carry it, and the file would expand to nothing.
        std::fputs("Input file too large\r\n", console);
        std::fflush(console);
        return TARNOK_EXIT_FAILED;
    }
    // Straight to the file, before the encoder asks for its memory: a run that ends with 203
    // leaves the field alone in the output.
    const auto size = static_cast<uint32_t>(full_size);
    uint8_t field[4];
    for (uint32_t i = 0; i < 4; ++i)
        field[i] = static_cast<uint8_t>(size >> (8 * i));
    io.output->Write(field, sizeof field);
    if (lzh_encode(io_input_source(io), io_output_sink(io), allocator) != LzhEncodeStatus::ok) {
        return report_no_memory(console, "compress");
    }
    io_flush(io);
    return TARNOK_EXIT_OK;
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
    // Neither open is tested: a failed one reads nothing and drops writes.
    StdioFile input(argv[1], false);
    StdioFile output(argv[2], true);
    // The text of the third argument is not examined.
    return tarnok_run(arguments == 2 ? TarnokMode::compress : TarnokMode::expand, input, output,
                      console);
}
