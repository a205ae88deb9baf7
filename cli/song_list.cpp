/*
 * Expands a playlist into the songs of its lines, in list order with repeats kept, and passes any
 * other name through without checking that it exists.
 */
#include "cli/song_list.h"

#include "platform/msgbox/msgbox.h"
#include "players/playcheck.h"
#include "players/playlist.h"
#include "players/songfile.h"

#include <cstdint>
#include <string_view>

std::vector<std::string> SongsOf(const std::string& file) {
    if (!IsPlaylistName(file)) return {file};
    std::vector<uint8_t> text;
    const ReadResult read = ReadWholeFile(file, text);
    if (read != ReadResult::Ok) {
        if (read == ReadResult::CannotOpen)
            ShowMessageBox("Couldn't open the file", nullptr, BoxIcon::None);
        else
            ShowReadFailure(read, file);
        return {};
    }
    // Each line names the song the playlist routine would open for it (ListedSongPath).
    std::vector<std::string> songs;
    // The view does not own the bytes, so text has to stay alive and unchanged while the reader is
    // in use.
    PlaylistReader reader(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    for (std::string line; reader.Next(line);)
        songs.push_back(ListedSongPath(file, line));
    return songs;
}
