// Fuzzes lzh_unpack: the first 3 input bytes choose the unpacked size (below 64 KiB), the
// rest is the stream. Any result is fine; reads or writes outside the buffers, hangs are not.
#include "lzh/lzh.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint32_t unpacked = (data[0] | data[1] << 8 | data[2] << 16) & 0xFFFF;
    std::vector<uint8_t> packed(data + 3, data + size); // exact size: overreads are seen
    std::vector<uint8_t> output(unpacked);
    const int32_t result =
        lzh_unpack(packed.data(), static_cast<uint32_t>(packed.size()), unpacked, output.data());
    if (result != LZH_UNPACK_OK && result != LZH_UNPACK_BAD_TABLE) __builtin_trap();
    return 0;
}
