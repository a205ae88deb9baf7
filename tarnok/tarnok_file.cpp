// File access for tarnok: on disk through the system's descriptors, or in memory.
#include "tarnok/tarnok_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
DiskFile::Kind kind_of(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return DiskFile::Kind::regular;
    if (S_ISDIR(st.st_mode)) return DiskFile::Kind::folder;
    return DiskFile::Kind::other;
}
} // namespace

DiskFile::~DiskFile() {
    Close();
}

void DiskFile::OpenForReading(const char* path) {
    // Non-blocking so that a FIFO without a writer cannot hold the open; reads block again.
    fd_ = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        Close();
        return;
    }
    kind_ = kind_of(st);
    device_ = st.st_dev;
    inode_ = st.st_ino;
    // A folder holds no bytes and its size is meaningless: it counts as a file that did not
    // open (kind() still tells what it was).
    if (kind_ == Kind::folder) {
        close(fd_);
        fd_ = -1;
        return;
    }
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

DiskFile::CreateResult DiskFile::Create(const char* path, const DiskFile& input) {
    // Opened without truncation, so that an output that turns out to be the input (same name,
    // a hard link, a symbolic link) is refused before a byte of it changes.
    fd_ = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return CreateResult::failed;
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        Close();
        return CreateResult::failed;
    }
    kind_ = kind_of(st);
    if (input.kind_ != Kind::none && st.st_dev == input.device_ && st.st_ino == input.inode_) {
        Close();
        return CreateResult::same_as_input;
    }
    // Devices and pipes (/dev/null, /dev/full, a terminal) take no truncation.
    if (kind_ == Kind::regular && ftruncate(fd_, 0) != 0) {
        Close();
        return CreateResult::failed;
    }
    return CreateResult::created;
}

bool DiskFile::Close() {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0 || errno == EINTR;
}

uint32_t DiskFile::Read(uint8_t* dest, uint32_t max) {
    uint32_t got = 0;
    while (fd_ >= 0 && got < max) {
        const ssize_t n = read(fd_, dest + got, max - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // the end, or an error: both end the input here
        got += static_cast<uint32_t>(n);
    }
    return got;
}

bool DiskFile::Write(const uint8_t* source, uint32_t count) {
    if (fd_ < 0) return false;
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = write(fd_, source + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<uint32_t>(n);
    }
    return true;
}

int64_t DiskFile::Size() {
    if (fd_ < 0) return 0;
    const off_t size = lseek(fd_, 0, SEEK_END);
    if (size < 0 || lseek(fd_, 0, SEEK_SET) != 0) return 0;
    return size;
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
