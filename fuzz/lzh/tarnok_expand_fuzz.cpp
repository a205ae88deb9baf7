// Fuzzes tarnok's expand mode on a file in memory. The size field is cut below 64 KiB unless
// its top bit is set (which must expand to nothing), to keep runs short.
#include "tarnok/tarnok.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    // Files shorter than 4 bytes carry a size field too (its missing bytes read as 0).
    const bool top_bit = file.size() >= 4 && (file[3] & 0x80) != 0;
    for (size_t i = 2; i < 4 && i < file.size() && !top_bit; ++i)
        file[i] = 0;
    MemoryFile input(std::move(file));
    MemoryFile output;
    const int code = tarnok_run(TarnokMode::expand, input, output, stderr);
    if (code != TARNOK_EXIT_OK && code != TARNOK_EXIT_FAILED) __builtin_trap();
    return 0;
}
