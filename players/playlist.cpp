// PlayPlaylist: the listed paths, each played with PlaySong in turn.
#include "players/playlist.h"

#include "engine/session.h"
#include "platform/msgbox/msgbox.h"
#include "players/playbackslot.h"
#include "players/song.h"
#include "players/songfile.h"
#include "players/songoutput.h"

#include <sys/stat.h>

bool PlaylistReader::Next(std::string& line) {
    if (done_) return false;
    const size_t lf = text_.find('\n', start_);
    if (lf == std::string_view::npos) {
        line.assign(text_.substr(start_)); // also the one empty line of an empty text
        done_ = true;
        return true;
    }
    std::string_view view = text_.substr(start_, lf - start_);
    if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
    line.assign(view);
    start_ = lf + 1;
    if (start_ >= text_.size()) done_ = true; // a final LF adds no empty entry
    return true;
}

std::vector<std::string> PlaylistLines(std::string_view text) {
    std::vector<std::string> lines;
    PlaylistReader reader(text);
    for (std::string line; reader.Next(line);)
        lines.push_back(line);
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
    // The lines are taken from the text as they are played, never all held at once.
    PlaylistReader reader(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    for (std::string line; reader.Next(line);) {
        if (session.stopflag != 0) break;
        // The dialog's Stop clears playlistflag too; finding it clear before the last song
        // means a Stop came, even one whose stopflag a song's end handshake has cleared.
        if (playlistflag == 0) break;
        // A listed file that does not open leaves playlistflag set while songs follow, so the
        // dialog keeps its playing look and starts no second playback; PlaySong reports it.
        const bool last = reader.AtEnd();
        if (last) playlistflag = 0;
        SetListPlace(last ? ListPlace::Last : ListPlace::Followed);
        PlaySong(ListedSongPath(path, line));
        SetListPlace(ListPlace::None);
    }
    playlistflag = 0;
}
