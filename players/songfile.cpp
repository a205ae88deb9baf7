#include "players/songfile.h"

#include "platform/msgbox/msgbox.h"

#include <cstdio>
#include <memory>

#include <sys/stat.h>

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
} // namespace

ReadResult ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return ReadResult::CannotOpen;
    // Only a regular file has a length to trust: a folder opens here too, a pipe has none.
    struct stat info {};
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        return ReadResult::CannotRead;
    }
    if (static_cast<uint64_t>(info.st_size) > kMaxSongFileBytes) return ReadResult::TooLarge;
    bytes.assign(static_cast<size_t>(info.st_size), 0);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    // A file cut short while we read is not played as if it were whole.
    if (got != bytes.size() || std::ferror(file.get())) {
        bytes.clear();
        return ReadResult::CannotRead;
    }
    return ReadResult::Ok;
}

ReadResult TestOpen(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    return file ? ReadResult::Ok : ReadResult::CannotOpen;
}

void ShowReadFailure(ReadResult result, const std::string& path) {
    if (result == ReadResult::TooLarge) {
        ShowMessageBox(path.c_str(), "The file is too large to play", BoxIcon::None);
    } else if (result == ReadResult::CannotRead) {
        ShowMessageBox(path.c_str(), "Couldn't read the file", BoxIcon::None);
    }
}

std::string LowerAscii(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}
