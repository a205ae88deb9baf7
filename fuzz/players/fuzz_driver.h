// Plays fuzz input with one player in capture mode: boxes dismissed at once, a bound on the
// frames rendered, the speed taken from the input's first byte.
#pragma once

#include <cstddef>
#include <cstdint>

// Frames rendered per input at the most: enough to cross a few packets, few enough for
// thousands of runs a second.
inline constexpr uint64_t kFuzzFrameLimit = 120;

// Runs player on data[1..] as songdata; data[0] picks the speed (1.0, 0.5, 2.0, 0.1, 0.0, 1.5).
// opensoutput: the player calls OpenWaveOutput itself (VTX, after unpacking).
void FuzzPlay(void (*player)(), const uint8_t* data, size_t size, bool opensoutput = false);
