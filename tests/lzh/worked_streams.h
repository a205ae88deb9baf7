// Worked LZH streams: small inputs and the exact streams they encode as. The decoder tests
// unpack each stream; the encoder tests write each input.
#pragma once

#include <cstdint>
#include <vector>

struct WorkedStream {
    const char* name;
    std::vector<uint8_t> input;
    std::vector<uint8_t> stream;
};

inline const std::vector<WorkedStream> kWorkedStreams = {
    // One block of 3 literals; pre-tree lengths 0 0 2 2 1; 97 zero lengths via pre-tree symbol 2.
    {"abc", {0x61, 0x62, 0x63}, {0x00, 0x03, 0x28, 0x08, 0x44, 0xC9, 0x13, 0x58, 0x02, 0x60}},
    // Two literals and a match of 6 at position symbol 1 (offset 1, distance 2, no extra bits).
    {"abababab",
     {0x61, 0x62, 0x61, 0x62, 0x61, 0x62, 0x61, 0x62},
     {0x00, 0x03, 0x28, 0x04, 0x4A, 0x08, 0x26, 0xF1, 0x19, 0x80, 0xCC}},
    // A literal and a match of 3 at offset 0 (distance 1).
    {"aaaa",
     {0x61, 0x61, 0x61, 0x61},
     {0x00, 0x02, 0x20, 0x04, 0x30, 0x11, 0x36, 0x45, 0x40, 0x10}},
    // All three codes in the one-symbol form; the literal itself takes no bits.
    {"a", {0x61}, {0x00, 0x01, 0x00, 0x00, 0x06, 0x10, 0x00}},
    // One block of 0 symbols, all codes one-symbol with symbol 0.
    {"empty", {}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
};
