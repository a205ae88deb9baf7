// The PSG player: a dump of register writes grouped by 1/50-s frames.
#pragma once

// Plays songdata/songsize as a PSG file (signature "PSG", data from offset 16), the output
// already open. Returns when the data ends, on a Stop, or after rejecting the file.
void PlayPsg();
