// Plays fuzz input with one player in capture mode: boxes dismissed at once, a bound on the
// frames rendered, the speed taken from the input's first byte.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs player on data[1..] as songdata; data[0] picks the speed (1.0, 0.5, 2.0, 0.1, 0.0, 1.5).
void FuzzPlay(void (*player)(), const uint8_t* data, size_t size);
