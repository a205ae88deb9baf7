// The high-quality render mode (session.quality = kQualityHq), ours: the chip stepped at its own
// tone rate (clock / 8, one chip sample per tone tick), every change of its output band-limited
// to the output rate by a windowed-sinc low-pass (a Kaiser-windowed sinc, its step response
// tabulated in 256 phases, 80 output samples long), then a first-order 5 Hz high-pass so that
// silence is 0. Same events, generators, level tables, mixing and channel mask as the default
// mode; the output lags it by kHqDelay samples. The default mode is untouched by it.
#pragma once

#include <cstdint>

inline constexpr int32_t kQualityDefault = 0;
inline constexpr int32_t kQualityHq = 1;
inline constexpr int32_t kHqDelay = 40; // output samples: half the low-pass

// Per song, from ResetChip (and ApplyChipModel): takes session.quality over for the song and,
// in hq, sets up its state for SBRate, SBSamples, SBStereo and chipmodel. Allocates here only.
void ResetHq();

// The song renders in hq (as set at its ResetChip).
bool HqActive();

// Renders the queued frame in hq into session.framebytes, SBSamples samples in the session's
// format (8-bit: unsigned, 128 the middle), reading the queue without emptying it.
void RenderFrameHq();
