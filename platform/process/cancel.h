// A latch that ends every wait for a child program at once: set it from a signal handler
// (the terminal player's Ctrl-C) or from another thread (the desktop player's Exit). Once set,
// it stays set: a program that is ending starts no further exchange.
#pragma once

#include <sys/types.h>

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

// Ends at once what the waits are for: SIGKILL to every process group of a running
// ChildProcess and removal of every locked TempFolder (with what it holds). CancelChildWaits
// does this too. Async-signal-safe; the owners still clean up after themselves as usual.
void EndChildrenAndFoldersNow();

// Makes SIGHUP, SIGINT, SIGQUIT and SIGTERM, wherever they still have their default action,
// cancel the waits and end the children and folders first, then end the program as before (by
// the same signal). Signals with a handler of their own are left to it: that handler calls
// CancelChildWaits. Idempotent; a program that has started no child needs none of this.
void EndChildrenAndFoldersOnFatalSignals();

// For child.cpp and tempfolder.cpp: what EndChildrenAndFoldersNow ends. A group or folder that
// finds no free place among the few kept is simply not guarded.
void GuardChildGroup(pid_t group);
void UnguardChildGroup(pid_t group); // before the child is reaped: its id may be reused then
// Returns the place to hand to UnguardFolder (-1: not guarded).
int GuardFolder(const char* path);
void UnguardFolder(int place);
