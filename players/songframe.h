// Every frame a player renders goes through RenderSongFrame, which also carries the test hooks:
// a look at each frame's queued writes, and a bound on the frames of a song.
#pragma once

#include "engine/session.h"

#include <cstdint>
#include <functional>

// Playback thread only. observer: called with the queue just before each frame renders.
// limit: after this many frames (counted in count) the song is stopped as by the user's Stop
// (stopflag set); 0 means no bound. Set them before the playback starts.
struct SongFrameHooks {
    std::function<void(const FrameEventQueue&)> observer;
    uint64_t limit = 0;
    uint64_t count = 0;
};

extern SongFrameHooks songframehooks;

// Renders one frame of the queued writes (RenderFrame) and empties the queue.
void RenderSongFrame();

// Renders `frames` frames in a row, the queued writes applied in the first; ends early once
// stopflag is set (what would follow is never heard). Empties the queue.
void RenderPause(uint32_t frames);
