// A file as tarnok uses it: byte access whose failures are not reported. A file that failed
// to open reads no bytes, has size 0 and drops what is written to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

class TarnokFile {
  public:
    virtual ~TarnokFile() = default;
    // Reads up to max bytes into dest; returns how many (0 at the end or on an error).
    virtual uint32_t Read(uint8_t* dest, uint32_t max) = 0;
    // Writes count bytes; false when not all went out (a full disk, an output that failed to
    // open): the rest is lost.
    virtual bool Write(const uint8_t* source, uint32_t count) = 0;
    // Size in bytes (0 when unknown); leaves the read position at the start.
    virtual int64_t Size() = 0;
    // false for a file that failed to open: it reads nothing and drops every write.
    virtual bool IsOpen() const { return true; }
};

// A file on disk through the C library.
class StdioFile final : public TarnokFile {
  public:
    // Opens path for reading (create false) or creates/truncates it for writing (create true).
    StdioFile(const char* path, bool create);
    ~StdioFile() override;
    StdioFile(const StdioFile&) = delete;
    StdioFile& operator=(const StdioFile&) = delete;
    bool IsOpen() const override { return file_ != nullptr; }
    uint32_t Read(uint8_t* dest, uint32_t max) override;
    bool Write(const uint8_t* source, uint32_t count) override;
    int64_t Size() override;

  private:
    std::FILE* file_ = nullptr;
};

// A file in memory: reads from bytes, appends writes to bytes. A nonzero reported_size
// overrides the size it gives (to stand for files too large to hold); capacity caps bytes as
// a full disk would; open false stands for a file that failed to open.
class MemoryFile final : public TarnokFile {
  public:
    MemoryFile() = default;
    explicit MemoryFile(std::vector<uint8_t> contents) : bytes(std::move(contents)) {}
    uint32_t Read(uint8_t* dest, uint32_t max) override;
    bool Write(const uint8_t* source, uint32_t count) override;
    int64_t Size() override;
    bool IsOpen() const override { return open; }

    std::vector<uint8_t> bytes;
    size_t read_pos = 0;
    int64_t reported_size = 0;
    size_t capacity = SIZE_MAX;
    int write_calls = 0;
    bool open = true;
};
