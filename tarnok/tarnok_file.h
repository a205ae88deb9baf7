// A file as tarnok uses it: byte access whose failures are not reported. A file that failed
// to open reads no bytes, has size 0 and drops what is written to it.
#pragma once

#include <cstddef>
#include <cstdint>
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

// A file on disk, through the system's descriptors (unbuffered: tarnok's own buffers are
// large, and every failed write is seen where it happens).
class DiskFile final : public TarnokFile {
  public:
    enum class Kind { none, regular, folder, other };
    enum class CreateResult { created, failed, same_as_input };

    DiskFile() = default;
    ~DiskFile() override;
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    // Opens path for reading; a FIFO does not block the open. A folder is left unopened.
    void OpenForReading(const char* path);
    // Creates path, or truncates it once it is known not to be input: refused, untouched,
    // when it is the same file (device and inode), through a link or not.
    CreateResult Create(const char* path, const DiskFile& input);
    // What the path named when it was opened (none: it did not open).
    Kind kind() const { return kind_; }
    // Closes the file; false when the system reports that written bytes were lost.
    bool Close();

    bool IsOpen() const override { return fd_ >= 0; }
    uint32_t Read(uint8_t* dest, uint32_t max) override;
    bool Write(const uint8_t* source, uint32_t count) override;
    int64_t Size() override;

  private:
    int fd_ = -1;
    Kind kind_ = Kind::none;
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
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
