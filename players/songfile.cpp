#include "players/songfile.h"

#include "platform/msgbox/msgbox.h"

#include <cstdio>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
} // namespace

namespace {
// Opens path for reading without blocking: a FIFO named in a playlist would otherwise hold
// fopen until some writer came. Only a regular file is handed back for reading.
ReadResult OpenRegular(const std::string& path, std::unique_ptr<std::FILE, FileCloser>& file,
                       uint64_t& length) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ReadResult::CannotOpen;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        close(fd);
        return ReadResult::CannotRead;
    }
    file.reset(fdopen(fd, "rb"));
    if (!file) {
        close(fd);
        return ReadResult::CannotRead;
    }
    length = static_cast<uint64_t>(info.st_size);
    return ReadResult::Ok;
}
} // namespace

namespace {
// The one place a song's buffer is had: the container reports a failed allocation only by
// throwing, and it must not leave the player.
bool TryResize(std::vector<uint8_t>& bytes, size_t size) {
    try {
        bytes.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        bytes = {};
        return false;
    }
}
} // namespace

ReadResult ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::unique_ptr<std::FILE, FileCloser> file;
    uint64_t length = 0;
    const ReadResult opened = OpenRegular(path, file, length);
    if (opened != ReadResult::Ok) return opened;
    if (length > kMaxSongFileBytes) return ReadResult::TooLarge;
    if (!TryResize(bytes, static_cast<size_t>(length))) return ReadResult::NoMemory;
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    // A file cut short while we read is not played as if it were whole.
    if (got != bytes.size() || std::ferror(file.get())) {
        bytes.clear();
        return ReadResult::CannotRead;
    }
    return ReadResult::Ok;
}

ReadResult TestOpen(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ReadResult::CannotOpen;
    close(fd);
    return ReadResult::Ok;
}

void ShowReadFailure(ReadResult result, const std::string& path) {
    if (result == ReadResult::TooLarge) {
        ShowMessageBox(path.c_str(), "The file is too large to play", BoxIcon::None);
    } else if (result == ReadResult::CannotRead) {
        ShowMessageBox(path.c_str(), "Couldn't read the file", BoxIcon::None);
    } else if (result == ReadResult::NoMemory) {
        ShowMessageBox(path.c_str(), "Not enough memory to read the file", BoxIcon::None);
    }
}

std::string LowerAscii(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}
