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

// Drops the first n bits (0 to 16) of the look-ahead and appends the n bits that follow.
inline void lzh_skip_bits(LzhDecoder& d, uint32_t n) {
    d.lookahead <<= n;
    while (n > d.current_bits) {
        n -= d.current_bits;
        d.lookahead |= d.current_byte << n;
        d.current_byte = lzh_next_byte(d);
        d.current_bits = 8;
    }
    d.current_bits -= n;
    d.lookahead |= d.current_byte >> d.current_bits;
    d.current_byte &= (1u << d.current_bits) - 1;
}

// Returns the first n bits (0 to 16) of the look-ahead as a number, then drops them.
inline uint32_t lzh_take_bits(LzhDecoder& d, uint32_t n) {
    const uint32_t value = n == 0 ? 0 : d.lookahead >> (32 - n);
    lzh_skip_bits(d, n);
    return value;
}
