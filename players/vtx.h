// The VTX player: header metadata, the packed register data unpacked (by tarnok, else in
// process), then all fourteen registers fed frame by frame by the position rule.
#pragma once

// Plays songdata/songsize as a VTX file; opens the wave output itself once the data is
// unpacked. Returns when the song is finished, stopped or rejected; the unpacked data is
// released on every path.
void PlayVtx();
