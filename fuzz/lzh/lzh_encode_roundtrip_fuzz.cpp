// Round-trips the encoder: what lzh_encode_buffer makes of any input must unpack to that input
// exactly, with lzh_unpack.
#include "lzh/lzh.h"
#include "tarnok/encoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> stream = lzh_encode_buffer(data, size);
    if (stream.size() < 7) __builtin_trap(); // even an empty input gives 7 bytes
    std::vector<uint8_t> back(size);
    const int32_t result = lzh_unpack(stream.data(), static_cast<uint32_t>(stream.size()),
                                      static_cast<uint32_t>(size), back.data());
    if (result != LZH_UNPACK_OK) __builtin_trap();
    if (size != 0 && std::vector<uint8_t>(data, data + size) != back) __builtin_trap();
    return 0;
}
