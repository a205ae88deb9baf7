// Double-buffered wave output: two buffers take turns on the device; the buffer-done step
// queues the one that has just finished once RenderFrame has filled it again.
#pragma once

#include <cstdint>

// Playback thread, once per song after SetupSession and ResetChip. Allocates both wave
// buffers, sets the per-song cursor and flags, opens the device (none in capture mode) and
// queues both buffers silent. Failures are shown in message boxes; the caller goes on.
void OpenWaveOutput();

// Buffer-done step (the thread that receives the device's messages): queues the next packet,
// or after a stop request closes the device. 1: the song's output has ended (or queuing
// failed); 0 otherwise.
int32_t BufferDone();

// Called by BufferDone only.
void CloseWaveOutput();

// The song loader's side of the end handshake, after it has set stopflag: waits (1 ms polls)
// until the buffer-done step has closed the device, and itself ends and releases an output
// that will never be closed that way (a failed open or write, a song that ended before its
// first packet, capture mode). Returns with the device closed and the buffers freed.
void WaitWaveOutputEnd();
