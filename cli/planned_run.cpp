#include "cli/planned_run.h"

#include "cli/song_list.h"
#include "engine/session.h"
#include "platform/msgbox/msgbox.h"
#include "players/song.h"
#include "players/songframe.h"

void PlayPlanned(const std::string& file, PlannedRun& run) {
    // Live play has no sink in the path: the frames before the start are kept from the device
    // by the players, and the end stops the song there (a fade is refused for live play).
    if (run.live) songwindow = {run.plan.start, run.plan.end == UINT64_MAX ? 0 : run.plan.end, 0};
    for (const std::string& song : SongsOf(file)) {
        if (run.stopped()) break;
        const uint64_t boxes = run.boxcount();
        if (!run.live) {
            run.sink.BeginSong(run.plan);
            session.framesink = &run.sink;
        }
        session.stopflag = 0;
        PlaySong(song);
        if (!run.live) run.sink.EndSong();
        const uint64_t frames = run.live ? songwindow.rendered : run.sink.SongFrames();
        if (run.boxcount() == boxes && !run.stopped() && frames <= run.plan.start) {
            const std::string text = song + ": --start " + FormatPosition(run.plan.start) +
                                     " is past the end of the song (" + FormatPosition(frames) +
                                     ")";
            ShowMessageBox(text.c_str(), "ovix-play", BoxIcon::None);
        }
    }
    songwindow = SongWindow{};
}
