// Reading back the WAV files ovix-play writes, for the tests of the whole program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
inline uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

struct WavInfo {
    bool valid = false;
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0, datasize = 0;
};

// Checks the 44-byte header against itself and against the file's length.
inline WavInfo ParseWav(const std::vector<uint8_t>& b) {
    WavInfo w;
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " ||
        std::string(b.begin() + 36, b.begin() + 40) != "data")
        return w;
    w.channels = Le16(b, 22);
    w.rate = Le32(b, 24);
    w.bits = Le16(b, 34);
    w.datasize = Le32(b, 40);
    const uint32_t block = w.channels * w.bits / 8u;
    const size_t padded = 44 + w.datasize + (w.datasize & 1u);
    w.valid = Le32(b, 16) == 16 && Le16(b, 20) == 1 && Le16(b, 32) == block &&
              Le32(b, 28) == w.rate * block && Le32(b, 4) == padded - 8 && b.size() == padded &&
              block != 0 && w.datasize % block == 0;
    return w;
}
