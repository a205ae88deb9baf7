// The one playback thread of the dialog (PlaySong or PlayPlaylist), and the end of the run:
// the program asks a running playback to stop and waits for its thread before it ends, so no
// static object is destroyed under it.
#pragma once

#include <functional>

// Starts `routine` on the playback thread. false when a playback thread still runs or the
// thread cannot be started.
bool StartPlaybackThread(std::function<void()> routine);

// Whether the thread started last has not yet returned from its routine.
bool PlaybackThreadRunning();

// Requests a stop (stopflag 1, playlistflag 0) while a playback thread runs, again on every
// pass of the wait (a song opening its output clears stopflag), calling `pump` between 1 ms
// sleeps (the dialog's buffer-done messages and message boxes must still be served for the
// playback to wind down), and joins it. Returns at once when no thread was started.
void StopPlaybackAndWait(const std::function<void()>& pump);
