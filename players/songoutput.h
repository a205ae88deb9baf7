// Opening the wave output for the song being loaded, with what PlayPlaylist tells PlaySong
// about the song it hands over. Playback thread only.
#pragma once

// Where the song that PlaySong plays stands in a playlist.
enum class ListPlace {
    None,     // a song of its own
    Followed, // a playlist song that more songs follow (playlistflag set as it starts)
    Last,     // the last song of a playlist (playlistflag already clear)
};

// Set by PlayPlaylist around each PlaySong call, for the calling thread; None otherwise.
void SetListPlace(ListPlace place);

// OpenWaveOutput, which clears stopflag. For a song of a playlist, a Stop that came after the
// previous song ended and before this output opened is kept (stopflag set again), so that
// song does not play to its end after the user stopped the list. A song of its own plays on:
// a stop while the VTX player awaits tarnok is cleared here.
void OpenSongOutput();

// OpenSongOutput again, for the device of a song whose first part was rendered silently
// (SongWindow): the same keeping of a playlist's Stop.
void ReopenSongOutput();
