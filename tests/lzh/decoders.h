// Test helper: runs a stream through both decoders, the player's lzh_unpack and tarnok's
// expand loop (in memory, size field in front).
#pragma once

#include "lzh/lzh.h"
#include "tarnok/tarnok.h"

#include <algorithm>
#include <cstdint>
#include <vector>

struct Decoded {
    int32_t result; // lzh_unpack's result, or tarnok's exit code
    std::vector<uint8_t> bytes;
};

inline Decoded UnpackInProcess(const std::vector<uint8_t>& stream, uint32_t size) {
    Decoded d{0, std::vector<uint8_t>(size, 0xEE)};
    // An exact-size copy lets the address sanitizer see any read past the packed bytes.
    std::vector<uint8_t> packed(stream);
    d.result =
        lzh_unpack(packed.data(), static_cast<uint32_t>(packed.size()), size, d.bytes.data());
    return d;
}

inline Decoded ExpandWithTarnok(const std::vector<uint8_t>& stream, uint32_t size) {
    std::vector<uint8_t> file(4 + stream.size());
    for (int i = 0; i < 4; ++i)
        file[i] = static_cast<uint8_t>(size >> (8 * i));
    std::copy(stream.begin(), stream.end(), file.begin() + 4);
    MemoryFile input(std::move(file));
    MemoryFile output;
    Decoded d;
    d.result = tarnok_run(TarnokMode::expand, input, output, stdout);
    d.bytes = std::move(output.bytes);
    return d;
}
