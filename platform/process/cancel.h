// A latch that ends every wait for a child program at once: set it from a signal handler
// (the terminal player's Ctrl-C) or from another thread (the desktop player's Exit). Once set,
// it stays set: a program that is ending starts no further exchange.
#pragma once

// Sets the latch and wakes every wait on CancelFd(). Async-signal-safe.
void CancelChildWaits();

// Whether the latch is set.
bool ChildWaitsCancelled();

// A descriptor that turns readable once the latch is set, for poll() beside others; -1 when
// none could be made (then the waits look at ChildWaitsCancelled between short steps).
int CancelFd();

// Waits ms milliseconds, or less when the latch is set (then true).
bool SleepUnlessCancelled(int ms);

// Clears the latch, for tests that run more than one ending in one process.
void ResetChildWaitCancel();
