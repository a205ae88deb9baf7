// Block headers, symbol decoding and the piece loop of the decoding core.
#include "lzh/lzh_decoder.h"

#include "lzh/lzh_bits.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Follows the tree below a table entry, testing look-ahead bits from first_bit downwards.
// Nodes always lie above their parent, so the walk ends within LZH_TREE_NODES steps.
inline uint32_t lzh_walk_tree(const LzhDecoder& d, uint32_t c, uint32_t alphabet,
                              uint32_t first_bit) {
    uint32_t mask = 1u << first_bit;
    while (c >= alphabet) {
        c = (d.lookahead & mask) ? d.tree_right[c] : d.tree_left[c];
        mask >>= 1;
    }
    return c;
}

// Code lengths in the small-length form, for the pre-tree (19 symbols, count width 5, zero
// skip after symbol 2) or the position code (14, 4, none: skip_index 0).
bool lzh_read_small_lengths(LzhDecoder& d, uint32_t alphabet, uint32_t count_width,
                            uint32_t skip_index) {
    const uint32_t n = lzh_take_bits(d, count_width);
    if (n == 0) {
        const uint32_t s = lzh_take_bits(d, count_width);
        if (s >= alphabet) return false; // one-symbol form naming no symbol of the alphabet
        std::memset(d.small_lengths, 0, sizeof d.small_lengths);
        std::fill(std::begin(d.small_table), std::end(d.small_table), static_cast<uint16_t>(s));
        return true;
    }
    if (n > alphabet) return false;
    uint32_t i = 0;
    while (i < n) {
        uint32_t v = d.lookahead >> 29;
        if (v == 7) {
            // 7 plus the run of 1 bits after the three; stop counting once past 16.
            uint32_t mask = 1u << 28;
            while ((d.lookahead & mask) != 0 && v <= LZH_MAX_CODE_LENGTH) {
                mask >>= 1;
                ++v;
            }
            if (v > LZH_MAX_CODE_LENGTH) return false;
            lzh_skip_bits(d, v - 3); // the three bits, the 1 bits and the ending 0
        } else {
            lzh_skip_bits(d, 3);
        }
        d.small_lengths[i++] = static_cast<uint8_t>(v);
        if (i == skip_index) {
            // At most 3 zero lengths, so i stays below the 19 entries of the pre-tree.
            for (uint32_t k = lzh_take_bits(d, 2); k > 0; --k)
                d.small_lengths[i++] = 0;
        }
    }
    std::fill(d.small_lengths + i, d.small_lengths + alphabet, uint8_t{0});
    return lzh_build_table(d, alphabet, d.small_lengths, LZH_SMALL_TABLE_BITS, d.small_table);
}

// The literal/length code lengths, sent with the pre-tree.
bool lzh_read_litlen_lengths(LzhDecoder& d) {
    const uint32_t n = lzh_take_bits(d, LZH_LITLEN_COUNT_BITS);
    if (n == 0) {
        const uint32_t s = lzh_take_bits(d, LZH_LITLEN_COUNT_BITS);
        if (s >= LZH_LITLEN_SYMBOLS) return false;
        std::memset(d.litlen_lengths, 0, sizeof d.litlen_lengths);
        std::fill(std::begin(d.litlen_table), std::end(d.litlen_table), static_cast<uint16_t>(s));
        return true;
    }
    if (n > LZH_LITLEN_SYMBOLS) return false;
    uint32_t i = 0;
    while (i < n) {
        uint32_t c = d.small_table[d.lookahead >> 24];
        c = lzh_walk_tree(d, c, LZH_PRETREE_SYMBOLS, 23);
        lzh_skip_bits(d, d.small_lengths[c]);
        if (c < 3) {
            const LzhZeroRun run = LZH_ZERO_RUNS[c];
            const uint32_t zeros = lzh_take_bits(d, run.extra_bits) + run.base;
            if (zeros > LZH_LITLEN_SYMBOLS - i) return false; // run past entry 509
            std::memset(d.litlen_lengths + i, 0, zeros);
            i += zeros;
        } else {
            d.litlen_lengths[i++] = static_cast<uint8_t>(c - LZH_PRETREE_LENGTH_BIAS);
        }
    }
    std::fill(d.litlen_lengths + i, d.litlen_lengths + LZH_LITLEN_SYMBOLS, uint8_t{0});
    return lzh_build_table(d, LZH_LITLEN_SYMBOLS, d.litlen_lengths, LZH_LITLEN_TABLE_BITS,
                           d.litlen_table);
}

bool lzh_read_block_header(LzhDecoder& d) {
    d.block_left = static_cast<int32_t>(lzh_take_bits(d, LZH_BLOCK_COUNT_BITS));
    if (d.block_left == 0) d.block_left = d.count_zero_as_65536 ? 65536 : -1;
    return lzh_read_small_lengths(d, LZH_PRETREE_SYMBOLS, LZH_PRETREE_COUNT_BITS,
                                  LZH_PRETREE_SKIP_INDEX) &&
           lzh_read_litlen_lengths(d) &&
           lzh_read_small_lengths(d, LZH_POSITION_SYMBOLS, LZH_POSITION_COUNT_BITS, 0);
}

// The next literal/length symbol (0 to 509), or -1 when a block header is corrupt.
inline int32_t lzh_decode_litlen(LzhDecoder& d) {
    if (d.block_left == 0 && !lzh_read_block_header(d)) return -1;
    if (d.block_left > 0) --d.block_left; // -1: a block with a stored count of 0 never ends
    uint32_t c = d.litlen_table[d.lookahead >> (32 - LZH_LITLEN_TABLE_BITS)];
    c = lzh_walk_tree(d, c, LZH_LITLEN_SYMBOLS, 31 - LZH_LITLEN_TABLE_BITS);
    lzh_skip_bits(d, d.litlen_lengths[c]);
    return static_cast<int32_t>(c);
}

// The offset of a match (0 to 8191).
inline uint32_t lzh_decode_position(LzhDecoder& d) {
    uint32_t j = d.small_table[d.lookahead >> (32 - LZH_SMALL_TABLE_BITS)];
    j = lzh_walk_tree(d, j, LZH_POSITION_SYMBOLS, 31 - LZH_SMALL_TABLE_BITS);
    lzh_skip_bits(d, d.small_lengths[j]);
    return lzh_position_base(j) + lzh_take_bits(d, lzh_position_extra_bits(j));
}

// Copies pending match bytes to window[r ..], stopping at count; returns the new r.
inline uint32_t lzh_copy_match(LzhDecoder& d, uint32_t r, uint32_t count) {
    uint8_t* const w = d.window;
    const uint32_t n = std::min(static_cast<uint32_t>(d.copy_left), count - r);
    d.copy_left -= static_cast<int32_t>(n);
    uint32_t from = d.copy_from;
    if (from + n <= LZH_WINDOW_SIZE) {
        // Forward, so that a distance shorter than the length repeats; eight bytes a step
        // when the source lies that far behind (or ahead, in the previous piece's bytes).
        uint32_t i = 0;
        if (from + 8 <= r || from >= r + 8) {
            for (; i + 8 <= n; i += 8)
                std::memcpy(w + r + i, w + from + i, 8);
        }
        for (; i < n; ++i)
            w[r + i] = w[from + i];
        d.copy_from = (from + n) & LZH_WINDOW_MASK;
        return r + n;
    }
    for (uint32_t i = 0; i < n; ++i) {
        w[r++] = w[from];
        from = (from + 1) & LZH_WINDOW_MASK;
    }
    d.copy_from = from;
    return r;
}

} // namespace

void lzh_reset(LzhDecoder& d) {
    d.bit_buffer = 0;
    d.bit_count = 0;
    lzh_fill_bits(d);
    d.lookahead = static_cast<uint32_t>(d.bit_buffer >> 32);
    d.block_left = 0;
    d.copy_left = 0;
    d.copy_from = 0;
}

LzhResult lzh_decode_piece(LzhDecoder& d, uint32_t count) {
    uint8_t* const w = d.window;
    uint32_t r = 0;
    if (d.copy_left > 0) {
        r = lzh_copy_match(d, r, count);
        if (r == count) return LzhResult::ok;
    }
    for (;;) {
        const int32_t c = lzh_decode_litlen(d);
        if (c < 0) return LzhResult::bad_table;
        if (c < 256) {
            w[r++] = static_cast<uint8_t>(c);
            if (r == count) return LzhResult::ok;
        } else {
            d.copy_left = c - static_cast<int32_t>(LZH_MATCH_BIAS);
            const uint32_t offset = lzh_decode_position(d);
            d.copy_from = (r - offset - 1) & LZH_WINDOW_MASK;
            r = lzh_copy_match(d, r, count);
            if (r == count) return LzhResult::ok;
        }
    }
}
