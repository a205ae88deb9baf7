#include "players/songframe.h"

#include "engine/render.h"

SongFrameHooks songframehooks;

void RenderSongFrame() {
    if (songframehooks.observer) songframehooks.observer(eventqueue);
    ++songframehooks.count;
    if (songframehooks.limit != 0 && songframehooks.count >= songframehooks.limit) {
        session.stopflag = 1;
    }
    RenderFrame();
    ClearEvents();
}

void RenderPause(uint32_t frames) {
    // Without this test a stopped 24-bit AZX pause would still render up to 16.7 million
    // frames (minutes of work) before the song could end.
    for (uint32_t i = 0; i < frames && session.stopflag == 0; ++i)
        RenderSongFrame();
    ClearEvents();
}
