#include "players/songframe.h"

#include "engine/capture.h"
#include "engine/render.h"
#include "players/songoutput.h"

SongFrameHooks songframehooks;
SongWindow songwindow;

namespace {
// The frames before the window's start: rendered, never heard.
class SilentSink final : public FrameSink {
  public:
    bool WriteFrame(const uint8_t*, size_t) override { return true; }
};
SilentSink silentsink;
bool silent = false; // the current song renders into silentsink, the device not yet open
} // namespace

void BeginSongWindow() {
    songwindow.rendered = 0;
    silent = songwindow.start != 0 && session.framesink.load() == nullptr;
    if (silent) session.framesink = &silentsink; // the output opens as for a capture
}

void EndSongWindow() {
    if (!silent) return;
    silent = false;
    session.framesink = nullptr;
}

void RenderSongFrame() {
    if (songframehooks.observer) songframehooks.observer(eventqueue);
    ++songframehooks.count;
    if (songframehooks.limit != 0 && songframehooks.count >= songframehooks.limit) {
        session.stopflag = 1;
    }
    if (songwindow.end != 0 && songwindow.rendered >= songwindow.end) {
        session.stopflag = 1; // the window's end: this song is over
        ClearEvents();
        return;
    }
    RenderFrame();
    ClearEvents();
    ++songwindow.rendered;
    // Between two frames, so the capture-mode output is wound down whole before the device
    // opens. A stop that came during the silent part plays nothing.
    if (silent && songwindow.rendered == songwindow.start) {
        EndSongWindow();
        if (session.stopflag.load() == 0) {
            // The smoothing goes on from the silent part, as in the full render.
            const int32_t left = session.lastleft, right = session.lastright;
            ReopenSongOutput();
            session.lastleft = left;
            session.lastright = right;
        }
    }
    if (songwindow.end != 0 && songwindow.rendered >= songwindow.end) session.stopflag = 1;
}

void RenderPause(uint32_t frames) {
    // Without this test a stopped 24-bit AZX pause would still render up to 16.7 million
    // frames (minutes of work) before the song could end.
    for (uint32_t i = 0; i < frames && session.stopflag == 0; ++i)
        RenderSongFrame();
    ClearEvents();
}
