#include "cli/same_file.h"

#include "players/playcheck.h"
#include "players/playlist.h"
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

// The song of list's lines that is the file id, as the playlist routine opens each line
// (ListedSongPath), one line at a time: a list of millions of lines takes no memory.
std::string ListedAt(const std::string& list, const FileId& id) {
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(list, bytes) != ReadResult::Ok) return {};
    PlaylistReader reader(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    for (std::string line; reader.Next(line);) {
        if (line.empty()) continue;
        std::string song = ListedSongPath(list, line);
        if (Is(song, id)) return song;
    }
    return {};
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
