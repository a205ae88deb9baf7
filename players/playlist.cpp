// PlayPlaylist: one path per line (LF, or CR LF), each played with PlaySong in turn.
#include "engine/session.h"
#include "platform/msgbox/msgbox.h"
#include "players/playbackslot.h"
#include "players/song.h"
#include "players/songfile.h"

#include <cstring>
#include <string_view>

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
    // The text ends at the end of the file or at its first NUL.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    text = text.substr(0, text.find('\0'));

    size_t start = 0;
    while (session.stopflag == 0) {
        // The dialog's Stop clears playlistflag too; finding it clear before the last song
        // means a Stop came, even one whose stopflag the song's end handshake has cleared.
        if (playlistflag == 0) break;
        const size_t lf = text.find('\n', start);
        std::string_view line =
            text.substr(start, lf == std::string_view::npos ? text.npos : lf - start);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
        // A listed file that does not open leaves playlistflag set while songs follow, so the
        // dialog keeps its playing look and starts no second playback; PlaySong reports it.
        const bool last = next >= text.size();
        if (last) playlistflag = 0;
        PlaySong(std::string(line));
        if (last) break;
        start = next;
    }
    playlistflag = 0;
}
