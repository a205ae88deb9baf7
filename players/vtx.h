// The VTX player: header metadata, the packed register data unpacked, then all fourteen
// registers fed frame by frame by the position rule.
#pragma once

// Plays songdata/songsize as a VTX file; opens the wave output itself once the data is
// unpacked. Returns when the song is finished, stopped or rejected.
void PlayVtx();
