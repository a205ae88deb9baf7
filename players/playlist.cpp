// PlayPlaylist: the listed paths, each played with PlaySong in turn.
#include "players/playlist.h"

#include "engine/session.h"
#include "platform/msgbox/msgbox.h"
#include "players/playbackslot.h"
#include "players/song.h"
#include "players/songfile.h"
#include "players/songoutput.h"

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
        PlaySong(lines[i]);
        SetListPlace(ListPlace::None);
    }
    playlistflag = 0;
}
