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

// Live play of part of each song (ovix-play --start, --length, --end without a file): the
// frames before start are rendered, for the chip's state, into a sink that keeps nothing, with
// no device open; the device opens at start and play goes on; at end the song stops as by a
// Stop. Off (start 0, end 0) by default, and never in capture mode (session.framesink set when
// the output opens). Set before the playback starts; rendered counts the current song's frames
// (for the caller's "past the end" check once the song is over). Playback thread.
struct SongWindow {
    uint64_t start = 0; // frames rendered silently first
    uint64_t end = 0;   // first frame not played (0: the song's end)
    uint64_t rendered = 0;
};

extern SongWindow songwindow;

// Called as a song's output opens: starts the window's silent part when there is one (the
// device then opens in RenderSongFrame, at the window's start).
void BeginSongWindow();

// After the song: a silent part that never reached its start leaves no sink behind.
void EndSongWindow();

// Renders one frame of the queued writes (RenderFrame) and empties the queue.
void RenderSongFrame();

// Renders `frames` frames in a row, the queued writes applied in the first; ends early once
// stopflag is set (what would follow is never heard). Empties the queue.
void RenderPause(uint32_t frames);
