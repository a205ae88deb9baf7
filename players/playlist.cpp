// PlayPlaylist: the listed paths, each played with PlaySong in turn.
#include "players/playlist.h"

#include "engine/session.h"
#include "platform/msgbox/msgbox.h"
#include "players/playbackslot.h"
#include "players/song.h"
#include "players/songfile.h"
#include "players/songoutput.h"

#include <sys/stat.h>

std::vector<std::string> PlaylistLines(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        std::string_view line = text.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        start = lf + 1;
        if (start >= text.size()) break; // a final LF adds no empty entry
    }
    return lines;
}

namespace {
// Anything at the name (a file, a link, even a folder) counts: the name as written then
// keeps its meaning, and what it is, is PlaySong's to report.
bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}
} // namespace

std::string ListedSongPath(const std::string& playlist, const std::string& line) {
    if (line.empty() || line[0] == '/' || Exists(line)) return line;
    const size_t slash = playlist.rfind('/');
    if (slash == std::string::npos) return line; // the list's folder is the current one
    std::string beside = playlist.substr(0, slash + 1) + line;
    return Exists(beside) ? beside : line;
}

void PlayPlaylist(const std::string& path) {
    PlaybackSlot slot; // held across the songs: nothing starts between two of them
    playlistflag = 1;
    std::vector<uint8_t> bytes;
    const ReadResult read = ReadWholeFile(path, bytes);
    if (read != ReadResult::Ok) {
        if (read == ReadResult::CannotOpen) {
            ShowMessageBox("Couldn't open the file", nullptr, BoxIcon::None);
        } else {
            ShowReadFailure(read, path);
        }
        playlistflag = 0;
        return;
    }
    const std::vector<std::string> lines =
        PlaylistLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    bytes = {};

    for (size_t i = 0; i < lines.size(); ++i) {
        if (session.stopflag != 0) break;
        // The dialog's Stop clears playlistflag too; finding it clear before the last song
        // means a Stop came, even one whose stopflag a song's end handshake has cleared.
        if (playlistflag == 0) break;
        // A listed file that does not open leaves playlistflag set while songs follow, so the
        // dialog keeps its playing look and starts no second playback; PlaySong reports it.
        const bool last = i + 1 == lines.size();
        if (last) playlistflag = 0;
        SetListPlace(last ? ListPlace::Last : ListPlace::Followed);
        PlaySong(ListedSongPath(path, lines[i]));
        SetListPlace(ListPlace::None);
    }
    playlistflag = 0;
}
