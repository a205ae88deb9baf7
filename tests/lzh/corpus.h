// Test helpers for the real files of the corpus: file reading, the LHA level-0 header of the
// lh5 files, their CRC-16, and the packed data of VTX files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

inline std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files of a corpus folder, sorted; empty when the folder is absent.
inline std::vector<std::filesystem::path> CorpusFiles(const char* folder) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir = std::filesystem::path(OVIX_CORPUS_DIR) / folder;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

inline uint32_t ReadLe32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// CRC-16 with polynomial 0xA001 (reflected), initial value 0.
inline uint16_t Crc16(const std::vector<uint8_t>& data) {
    uint16_t crc = 0;
    for (uint8_t byte : data) {
        crc ^= byte;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// One -lh5- member of a level-0 archive.
struct Lh5Member {
    std::vector<uint8_t> packed;
    uint32_t original_size = 0;
    uint16_t crc = 0;
};

inline std::optional<Lh5Member> ReadLh5Member(const std::vector<uint8_t>& file) {
    if (file.size() < 24) return std::nullopt;
    const size_t header_size = file[0];
    const size_t name_length = file[21];
    if (std::string(file.begin() + 2, file.begin() + 7) != "-lh5-" || file[20] != 0 ||
        22 + name_length + 2 > header_size + 2 || header_size + 2 > file.size()) {
        return std::nullopt;
    }
    Lh5Member m;
    const uint32_t packed_size = ReadLe32(file, 7);
    m.original_size = ReadLe32(file, 11);
    m.crc = static_cast<uint16_t>(file[22 + name_length] | file[23 + name_length] << 8);
    const size_t start = header_size + 2;
    if (packed_size > file.size() - start) return std::nullopt;
    m.packed.assign(file.begin() + start, file.begin() + start + packed_size);
    return m;
}

// The packed register data of a VTX file ("ay"/"ym" signature) and its unpacked length.
struct VtxData {
    std::vector<uint8_t> packed;
    uint32_t unpacked_size = 0;
};

inline std::optional<VtxData> ReadVtxData(const std::vector<uint8_t>& file) {
    if (file.size() < 16 ||
        !((file[0] == 'a' && file[1] == 'y') || (file[0] == 'y' && file[1] == 'm'))) {
        return std::nullopt;
    }
    size_t at = 16;
    for (int text = 0; text < 5; ++text) {
        while (at < file.size() && file[at] != 0)
            ++at;
        if (at == file.size()) return std::nullopt;
        ++at;
    }
    return VtxData{{file.begin() + at, file.end()}, ReadLe32(file, 12)};
}
