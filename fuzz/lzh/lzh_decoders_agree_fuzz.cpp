// Feeds one stream to both decoders, the player's lzh_unpack and tarnok's expand loop, and
// traps when they disagree. The first 2 input bytes give the unpacked size (below 64 KiB, so
// a block count of 0, which the two read differently, never ends within the output: 65536
// symbols make at least 65536 bytes); the rest is the stream.
#include "lzh/lzh.h"
#include "tarnok/tarnok.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint32_t unpacked = data[0] | data[1] << 8;
    std::vector<uint8_t> packed(data + 2, data + size); // exact size: overreads are seen
    std::vector<uint8_t> inprocess(unpacked, 0xEE);
    const int32_t result =
        lzh_unpack(packed.data(), static_cast<uint32_t>(packed.size()), unpacked, inprocess.data());

    std::vector<uint8_t> file(4 + packed.size());
    for (int i = 0; i < 4; ++i)
        file[i] = static_cast<uint8_t>(unpacked >> (8 * i));
    std::copy(packed.begin(), packed.end(), file.begin() + 4);
    MemoryFile input(std::move(file));
    MemoryFile output;
    const int code = tarnok_run(TarnokMode::expand, input, output, stderr);

    // The same verdict; the same bytes, or on a bad table the same finished pieces.
    if ((result == LZH_UNPACK_OK) != (code == TARNOK_EXIT_OK)) __builtin_trap();
    if (result == LZH_UNPACK_OK && output.bytes != inprocess) __builtin_trap();
    if (result != LZH_UNPACK_OK) {
        if (code != TARNOK_EXIT_FAILED || output.bytes.size() % 8192 != 0 ||
            output.bytes.size() >= unpacked ||
            !std::equal(output.bytes.begin(), output.bytes.end(), inprocess.begin())) {
            __builtin_trap();
        }
    }
    return 0;
}
