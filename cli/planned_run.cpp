#include "cli/planned_run.h"

#include "engine/session.h"
#include "platform/msgbox/msgbox.h"
#include "players/playcheck.h"
#include "players/playlist.h"
#include "players/song.h"
#include "players/songfile.h"

#include <string_view>
#include <vector>

namespace {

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
    // The lines exactly as the playlist routine takes them.
    return PlaylistLines(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

} // namespace

void PlayPlanned(const std::string& file, PlannedRun& run) {
    for (const std::string& song : SongsOf(file)) {
        if (run.stopped()) break;
        run.sink.BeginSong(run.plan);
        session.framesink = &run.sink;
        const uint64_t boxes = run.boxcount();
        session.stopflag = 0;
        PlaySong(song);
        run.sink.EndSong();
        const uint64_t frames = run.sink.SongFrames();
        if (run.boxcount() == boxes && !run.stopped() && frames <= run.plan.start) {
            const std::string text = song + ": --start " + FormatPosition(run.plan.start) +
                                     " is past the end of the song (" + FormatPosition(frames) +
                                     ")";
            ShowMessageBox(text.c_str(), "ovix-play", BoxIcon::None);
        }
    }
}
