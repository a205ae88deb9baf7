#include "cli/planned_run.h"

#include "cli/song_list.h"
#include "engine/session.h"
#include "platform/msgbox/msgbox.h"
#include "players/song.h"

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
