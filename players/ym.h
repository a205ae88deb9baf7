// The YM player: the file as an LHA archive (one -lh5- or -lh0- member) or as raw YM data,
// its header into SongInfo, then its frames and effects through the frame event queue at the
// song's own rate (players/ym_frames.h), by the position rule of the VTX player.
#pragma once

// Plays songdata/songsize as a YM file; opens the wave output itself once the file is read.
// Refuses, with one message box, archives that fail a check, tracker files and unknown
// signatures. The unpacked data is released on every path.
void PlayYm();
