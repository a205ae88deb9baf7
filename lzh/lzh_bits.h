// The bit reader of the decoding core, kept inline for the symbol loop.
#pragma once

#include "lzh/lzh_decoder.h"

// The next packed byte, or 0 once the byte source is used up.
inline uint32_t lzh_next_byte(LzhDecoder& d) {
    if (d.input_left == 0) {
        if (d.refill == nullptr) return 0;
        d.input_left = d.refill(d.refill_context, &d.input);
        if (d.input_left == 0) {
            d.refill = nullptr; // used up for good: no more asking
            return 0;
        }
    }
    --d.input_left;
    return *d.input++;
}

// Tops the bit buffer up to 57 bits or more: eight bytes at once while the stretch holds
// them, else one at a time (bytes past the source read as 0).
inline void lzh_fill_bits(LzhDecoder& d) {
    if (d.input_left >= 8) {
        uint64_t next = 0;
        for (int i = 0; i < 8; ++i)
            next = next << 8 | d.input[i];
        const uint32_t bytes = (64 - d.bit_count) >> 3;
        d.bit_buffer |= next >> d.bit_count;
        d.bit_count += 8 * bytes;
        // Keep only the whole bytes taken: the bits below them must read as not yet there.
        if (d.bit_count < 64) d.bit_buffer &= ~uint64_t{0} << (64 - d.bit_count);
        d.input += bytes;
        d.input_left -= bytes;
        return;
    }
    while (d.bit_count <= 56) {
        d.bit_buffer |= static_cast<uint64_t>(lzh_next_byte(d)) << (56 - d.bit_count);
        d.bit_count += 8;
    }
}

// Drops the first n bits (0 to 16) of the look-ahead and appends the n bits that follow.
inline void lzh_skip_bits(LzhDecoder& d, uint32_t n) {
    d.bit_buffer <<= n;
    d.bit_count -= n;
    if (d.bit_count < 32) lzh_fill_bits(d);
    d.lookahead = static_cast<uint32_t>(d.bit_buffer >> 32);
}

// Returns the first n bits (0 to 16) of the look-ahead as a number, then drops them.
inline uint32_t lzh_take_bits(LzhDecoder& d, uint32_t n) {
    const uint32_t value = n == 0 ? 0 : d.lookahead >> (32 - n);
    lzh_skip_bits(d, n);
    return value;
}
