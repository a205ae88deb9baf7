// The emulated AY-3-8910 as clocked in the ZX Spectrum 128 (1,773,400 Hz): three tone
// generators, noise, envelope and mixer, in 32-bit fixed point at the output sample rate.
// It knows only registers and time: RenderFrame feeds it the frame's FrameEventQueue.
#pragma once

#include <cstdint>

// channelmask bits: A, B, C on the left; A, B, C on the right. Both bits: centre.
inline constexpr uint32_t kMaskLeftA = 0x80, kMaskLeftB = 0x40, kMaskLeftC = 0x20;
inline constexpr uint32_t kMaskRightA = 0x08, kMaskRightB = 0x04, kMaskRightC = 0x02;

// Puts the chip into its known start state for a song (reads SBRate, SBOversample, SBSamples)
// and empties the event queue.
void ResetChip();

// Renders one frame (SBSamples x SBOversample chip samples) into session.chipbuffer,
// applying the queued events at their stamps. Stereo: (left, right) word pairs.
void RenderChipStereo();
void RenderChipMono();
