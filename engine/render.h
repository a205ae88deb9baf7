// The frame renderer: one frame of the chip into PCM behind Bufferpointer, and the packet
// hand-off to the buffer-done step.
#pragma once

// Renders the queued frame (consumes and empties the FrameEventQueue), copies its bytes into
// the wave buffer being filled (or hands them to session.framesink in capture mode) and, every
// maxpacket frames, hands the packet over; from the second packet on it waits (blocking,
// engine/waveout) until the buffer-done step has moved on or stopflag is set. Playback thread only.
void RenderFrame();
