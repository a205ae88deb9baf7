// The one playback slot: held by PlaySong and PlayPlaylist while they run, so that a second
// playback waits (1 ms polls) instead of playing beside the first. Re-entrant on one thread.
#pragma once

class PlaybackSlot {
  public:
    PlaybackSlot();
    ~PlaybackSlot();
    PlaybackSlot(const PlaybackSlot&) = delete;
    PlaybackSlot& operator=(const PlaybackSlot&) = delete;
};
