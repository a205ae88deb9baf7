// The LZH stream: LZSS back-references into the last 8192 bytes, coded with canonical Huffman
// codes rebuilt for every block. Shared by the decoders and tarnok's encoder.
#pragma once

#include <cstdint>

inline constexpr uint32_t LZH_WINDOW_SIZE = 8192; // history a match reaches into
inline constexpr uint32_t LZH_WINDOW_MASK = LZH_WINDOW_SIZE - 1;
inline constexpr uint32_t LZH_MIN_MATCH = 3;        // shortest match
inline constexpr uint32_t LZH_MAX_MATCH = 256;      // longest match
inline constexpr uint32_t LZH_LITLEN_SYMBOLS = 510; // 256 literals and 254 match lengths
inline constexpr uint32_t LZH_POSITION_SYMBOLS = 14;
inline constexpr uint32_t LZH_PRETREE_SYMBOLS = 19;
inline constexpr uint32_t LZH_MAX_CODE_LENGTH = 16;

// Match symbol c (256 to 509) stands for a match of c - LZH_MATCH_BIAS bytes (3 to 256).
inline constexpr uint32_t LZH_MATCH_BIAS = 253;

// Field widths of the block header.
inline constexpr uint32_t LZH_BLOCK_COUNT_BITS = 16;
inline constexpr uint32_t LZH_PRETREE_COUNT_BITS = 5;
inline constexpr uint32_t LZH_PRETREE_SKIP_INDEX = 3; // a 2-bit zero skip follows symbol 2
inline constexpr uint32_t LZH_LITLEN_COUNT_BITS = 9;
inline constexpr uint32_t LZH_POSITION_COUNT_BITS = 4;

// Pre-tree symbols 0 to 2 stand for runs of zero lengths: {extra bits, run at extra = 0}.
struct LzhZeroRun {
    uint32_t extra_bits;
    uint32_t base;
};
inline constexpr LzhZeroRun LZH_ZERO_RUNS[3] = {{0, 1}, {4, 3}, {9, 20}};
// Pre-tree symbols 3 to 18 stand for the code length symbol - LZH_PRETREE_LENGTH_BIAS.
inline constexpr uint32_t LZH_PRETREE_LENGTH_BIAS = 2;

// Position symbol j: offset 0 for j = 0, 1 for j = 1, else 2^(j-1) plus j - 1 extra bits.
inline constexpr uint32_t lzh_position_extra_bits(uint32_t j) {
    return j < 2 ? 0 : j - 1;
}
inline constexpr uint32_t lzh_position_base(uint32_t j) {
    return j < 2 ? j : 1u << (j - 1);
}
