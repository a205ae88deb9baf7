// The player's in-process LZH decoder: unpacks a whole LZH stream held in memory.
#pragma once

#include <cstdint>

inline constexpr int32_t LZH_UNPACK_OK = 0;
inline constexpr int32_t LZH_UNPACK_BAD_TABLE = 1; // corrupt stream; show "Bad table"

// Unpacks the LZH stream at input (packed_length bytes; bits past them read as 0) into exactly
// unpacked_size bytes at output. Returns LZH_UNPACK_OK, or LZH_UNPACK_BAD_TABLE when a code of
// the stream is corrupt: output then holds the finished 8192-byte pieces, the rest untouched.
// unpacked_size 0 writes nothing. Uses the one decoder record of the program: not reentrant.
int32_t lzh_unpack(const uint8_t* input, uint32_t packed_length, uint32_t unpacked_size,
                   uint8_t* output);
