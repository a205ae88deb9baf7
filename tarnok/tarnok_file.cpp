// File access for tarnok: on disk through the C library, or in memory.
#include "tarnok/tarnok_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

StdioFile::StdioFile(const char* path, bool create) {
    // A folder opens for reading on some systems but holds no bytes, and its "size" is
    // meaningless: it counts as an input that could not be opened.
    std::error_code ignored;
    if (!create && std::filesystem::is_directory(path, ignored)) return;
    file_ = std::fopen(path, create ? "wb" : "rb");
}

StdioFile::~StdioFile() {
    if (file_ != nullptr) std::fclose(file_);
}

uint32_t StdioFile::Read(uint8_t* dest, uint32_t max) {
    if (file_ == nullptr) return 0;
    return static_cast<uint32_t>(std::fread(dest, 1, max, file_));
}

bool StdioFile::Write(const uint8_t* source, uint32_t count) {
    return file_ != nullptr && std::fwrite(source, 1, count, file_) == count;
}

int64_t StdioFile::Size() {
    if (file_ == nullptr || std::fseek(file_, 0, SEEK_END) != 0) return 0;
    const long size = std::ftell(file_);
    std::rewind(file_);
    return size < 0 ? 0 : size;
}

uint32_t MemoryFile::Read(uint8_t* dest, uint32_t max) {
    if (!open) return 0;
    const size_t n = std::min<size_t>(max, bytes.size() - std::min(read_pos, bytes.size()));
    if (n > 0) std::memcpy(dest, bytes.data() + read_pos, n);
    read_pos += n;
    return static_cast<uint32_t>(n);
}

bool MemoryFile::Write(const uint8_t* source, uint32_t count) {
    ++write_calls;
    if (!open) return false;
    const size_t n = std::min<size_t>(count, capacity - std::min(capacity, bytes.size()));
    bytes.insert(bytes.end(), source, source + n);
    return n == count;
}

int64_t MemoryFile::Size() {
    read_pos = 0;
    return reported_size != 0 ? reported_size : static_cast<int64_t>(bytes.size());
}
