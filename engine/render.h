// The frame renderer: one frame of the chip into PCM behind Bufferpointer, and the packet
// hand-off to the buffer-done step.
#pragma once

#include <atomic>

// Renders the queued frame (consumes and empties the FrameEventQueue), copies its bytes into
// the wave buffer being filled (or hands them to session.framesink in capture mode) and, every
// maxpacket frames, hands the packet over; from the second packet on it waits (blocking,
// engine/waveout) until the buffer-done step has moved on or stopflag is set. Playback thread only.
void RenderFrame();

// Steps 3 to 5 alone: session.chipbuffer into session.framebytes, carrying the smoothing state
// in session.lastleft and lastright. RenderFrame's own; for a renderer that makes several
// outputs from one chip pass, each with its own chip words and smoothing state.
void ConvertChipFrame();

// When set, RenderFrame calls it in place of RenderChipStereo/RenderChipMono: it must fill
// session.chipbuffer as they would (engine/stems renders the channels alone beside the mix).
using ChipFrameRenderer = void (*)();
extern std::atomic<ChipFrameRenderer> chipframerenderer;
