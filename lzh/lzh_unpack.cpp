// lzh_unpack: drives the decoding core over a memory block into the caller's buffer.
#include "lzh/lzh.h"

#include "lzh/lzh_decoder.h"

#include <algorithm>
#include <cstring>

namespace {
// The one decoder record of the program and its window; nothing is allocated.
LzhDecoder lzhdecoder;
uint8_t lzhwindow[LZH_WINDOW_SIZE];
} // namespace

int32_t lzh_unpack(const uint8_t* input, uint32_t packed_length, uint32_t unpacked_size,
                   uint8_t* output) {
    LzhDecoder& d = lzhdecoder;
    d.input = input;
    d.input_left = packed_length;
    d.refill = nullptr;
    d.refill_context = nullptr;
    d.count_zero_as_65536 = false;
    d.window = lzhwindow;
    std::memset(lzhwindow, 0, sizeof lzhwindow); // a match before the first byte copies zeros
    lzh_reset(d);
    uint32_t output_left = unpacked_size;
    while (output_left != 0) {
        const uint32_t n = std::min(output_left, LZH_WINDOW_SIZE);
        if (lzh_decode_piece(d, n) != LzhResult::ok) return LZH_UNPACK_BAD_TABLE;
        std::memcpy(output, lzhwindow, n);
        output += n;
        output_left -= n;
    }
    return LZH_UNPACK_OK;
}
