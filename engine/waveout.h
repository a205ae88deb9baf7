// Double-buffered wave output: two buffers take turns on the device; the buffer-done step
// queues the one that has just finished once RenderFrame has filled it again.
#pragma once

#include "platform/audio/wave_device.h"

#include <cstdint>

// Playback thread, once per song after SetupSession and ResetChip. Allocates both wave
// buffers, sets the per-song cursor and flags, opens the device (none in capture mode) and
// queues both buffers silent. Failures are shown in message boxes; the caller goes on.
// On a failure it also sets stopflag, so the player stops rendering a song no one hears, and
// posts one message to callbackwindow, whose BufferDone then reports the end (returns 1).
void OpenWaveOutput();

// Buffer-done step (the thread that receives the device's messages): queues the next packet,
// or after a stop request closes the device. 1: the song's output has ended (or queuing
// failed, or, once, the open failed); 0 otherwise. A failed queuing also sets stopflag and
// closes the device at once, so the song ends and nothing waits for a message that no
// longer comes. A message while the buffer it stands for is still queued (a filler's ahead
// of it, or another song's handled late) changes nothing and returns 0.
int32_t BufferDone();

// Called as BufferDone's wait for the next packet begins and again after each WakeWaitHook
// while it waits (nullptr: none; the wait blocks until the renderer hands a packet over or a
// stop is requested). The desktop sets it to serve message boxes the playback thread asks for
// meanwhile, so a box raised mid-song cannot hold both threads. The engine knows no windows.
void SetWaitHook(void (*hook)());
// Wakes BufferDone's wait to call the wait hook (e.g. a box has been asked for). Any thread.
void WakeWaitHook();

// Called by BufferDone only (and by WaitWaveOutputEnd for an output BufferDone never closes).
void CloseWaveOutput();

// The song loader's side of the end handshake, after it has set stopflag: waits (blocking)
// until the buffer-done step has closed the device (meanwhile the device plays silence after
// the last packet handed over, not the older one queued behind it), and itself ends and releases an
// output that will never be closed that way (a failed open or write, a song that ended before its
// first packet, capture mode). Returns with the device closed and the buffers freed. An
// output that the buffer-done step has not closed 2 s (or 3 packets' time, if longer) after
// the call is closed here too: a device gone quiet, a message loop that no longer runs.
void WaitWaveOutputEnd();

// Why the current (or last) song's output failed; None while it runs or after a clean end.
// A dialog that finds a failure after OpenWaveOutput returns can go back to idle at once.
enum class WaveOutputFailure : int32_t { None, Format, Open, Prepare, Write };
WaveOutputFailure LastWaveOutputFailure();

// Sets the volume word (low 16 bits left, high 16 bits right) on the open device; any
// thread, safe against a concurrent close. kWaveInvalidHandle when no device is open.
WaveResult SetWaveOutputVolume(uint32_t volume);

// The wave format of the session's configuration (SBRate, SBStereo, SB16Bits).
WaveFormat SessionWaveFormat();

// For RenderFrame, when the first packet of a song is complete: true when the alternation
// may run at once (startedflag is then 1); false when a silent buffer came back before the
// packet was complete: the buffer-done step then requeues both buffers behind silent fillers
// and sets startedflag, which RenderFrame waits for (or for stopflag).
bool BeginAlternation();

// RenderFrame's waits after it has set readyflag, blocking (no polling) until the state they
// wait for: the late first packet's until startedflag is set, every later packet's until the
// buffer-done step has moved on from order (orderflag changes); either ends on stopflag.
void WaitForAlternation();
void WaitForNextBuffer(int32_t order);

// Wakes the waits above and the buffer-done step's. Setting stopflag calls it (so a stop
// request is seen at once); callable again at will. Not async-signal-safe: a signal handler
// sets a flag of its own, and a thread sets stopflag.
void WakeWaveOutputWaits();
