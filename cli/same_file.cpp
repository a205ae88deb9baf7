#include "cli/same_file.h"

#include "players/playcheck.h"
#include "players/songfile.h"

#include <string_view>
#include <sys/stat.h>

namespace {

struct FileId {
    dev_t dev;
    ino_t ino;
};

bool Is(const std::string& path, const FileId& id) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && st.st_dev == id.dev && st.st_ino == id.ino;
}

// Calls each(line) for the lines of a playlist text as the playlist routine splits them
// (ends at a NUL, LF or CR LF), one at a time: a list of millions of lines takes no memory.
template <typename Each> bool EachLine(std::string_view text, Each each) {
    text = text.substr(0, text.find('\0'));
    size_t start = 0;
    while (start <= text.size()) {
        const size_t lf = text.find('\n', start);
        std::string_view line = text.substr(start, lf == std::string_view::npos ? lf : lf - start);
        if (!line.empty() && line.back() == '\r' && lf != std::string_view::npos)
            line.remove_suffix(1);
        if (each(line)) return true;
        if (lf == std::string_view::npos) break;
        start = lf + 1;
        if (start >= text.size()) break;
    }
    return false;
}

std::string ListedAt(const std::string& list, const FileId& id) {
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(list, bytes) != ReadResult::Ok) return {};
    const size_t slash = list.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : list.substr(0, slash + 1);
    std::string found;
    EachLine(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
             [&](std::string_view line) {
                 const std::string song(line);
                 if (song.empty()) return false;
                 if (Is(song, id)) {
                     found = song;
                 } else if (song[0] != '/' && !folder.empty() && Is(folder + song, id)) {
                     found = folder + song;
                 }
                 return !found.empty();
             });
    return found;
}

} // namespace

std::string SongAtOutput(const std::string& output, const std::vector<std::string>& files) {
    struct stat target {};
    if (stat(output.c_str(), &target) != 0) return {}; // not there yet: nothing to lose
    if (!S_ISREG(target.st_mode)) return {};           // a device is written, never replaced
    const FileId id{target.st_dev, target.st_ino};
    for (const std::string& file : files) {
        if (Is(file, id)) return file;
        if (IsPlaylistName(file)) {
            std::string listed = ListedAt(file, id);
            if (!listed.empty()) return listed;
        }
    }
    return {};
}
