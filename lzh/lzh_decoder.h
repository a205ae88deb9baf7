// The LZH decoding core: bit reader, table-driven Huffman decoding and the piece loop. It runs
// on one LzhDecoder record and allocates nothing. The player's lzh_unpack (lzh.h) and tarnok's
// expand loop each drive one record; they differ only in the byte source and the options here.
#pragma once

#include "lzh/lzh_format.h"

#include <cstdint>

enum class LzhResult : int32_t {
    ok = 0,
    bad_table = 1, // a code does not fill its code space, or the block header is corrupt
};

// Hands the decoder the next stretch of packed bytes: sets *chunk and returns its length;
// 0 means the input is used up, and every further bit reads as 0.
using LzhRefill = uint32_t (*)(void* context, const uint8_t** chunk);

inline constexpr uint32_t LZH_LITLEN_TABLE_BITS = 12;
inline constexpr uint32_t LZH_SMALL_TABLE_BITS = 8;
inline constexpr uint32_t LZH_TREE_NODES = 2 * LZH_LITLEN_SYMBOLS - 1; // node ids below 1019

struct LzhDecoder {
    // Byte source: the current stretch, then refill (nullptr: the stretch is all there is).
    const uint8_t* input = nullptr;
    uint32_t input_left = 0;
    LzhRefill refill = nullptr;
    void* refill_context = nullptr;

    // Bit reader: lookahead holds the next 32 stream bits, the first in bit 31. They are the
    // top of bit_buffer, whose first bit_count bits (32 to 64) are stream bits, the rest 0;
    // it is topped up eight bytes at a time.
    uint32_t lookahead = 0;
    uint64_t bit_buffer = 0;
    uint32_t bit_count = 0;

    // Symbols left in the block. A stored count of 0 sets -1 (the block never ends) unless
    // count_zero_as_65536 is set, as in tarnok, whose 16-bit counter lets it last 65536.
    int32_t block_left = 0;
    bool count_zero_as_65536 = false;

    int32_t copy_left = 0;  // bytes of the pending match still to copy
    uint32_t copy_from = 0; // window index (0 to 8191) of the next byte to copy

    uint8_t* window = nullptr; // LZH_WINDOW_SIZE bytes, owned by the driver

    uint8_t litlen_lengths[LZH_LITLEN_SYMBOLS] = {};
    uint8_t small_lengths[LZH_PRETREE_SYMBOLS] = {}; // pre-tree, then the position code
    uint16_t litlen_table[1u << LZH_LITLEN_TABLE_BITS] = {};
    uint16_t small_table[1u << LZH_SMALL_TABLE_BITS] = {};
    uint16_t tree_left[LZH_TREE_NODES] = {};
    uint16_t tree_right[LZH_TREE_NODES] = {};
};

// Starts a new stream on d's byte source: fills the look-ahead with the first four bytes
// (missing ones read as 0) and clears the block counter and the pending match.
void lzh_reset(LzhDecoder& d);

// Produces the next count bytes (1 to 8192) of the stream into d.window[0 .. count - 1].
// On bad_table the piece is unfinished and the stream cannot go on.
LzhResult lzh_decode_piece(LzhDecoder& d, uint32_t count);

// Builds a lookup table of 2^table_bits entries (8 or 12) and the trees for longer code words
// from lengths[0 .. alphabet - 1] (each 0 to 16). false when the lengths do not fill the code
// space exactly, a code with no used symbol included.
bool lzh_build_table(LzhDecoder& d, uint32_t alphabet, const uint8_t* lengths, uint32_t table_bits,
                     uint16_t* table);
