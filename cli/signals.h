// Every signal ovix-play handles, in one place. SIGINT, SIGTERM and SIGHUP ask the run to stop
// (it ends cleanly and keeps a whole output file); a second one ends the process at once.
// SIGPIPE and SIGXFSZ are ignored so that a write into a closed pipe or past the file size
// limit fails with its error and the run reports it, instead of dying mid-file.
#pragma once

#include <atomic>

// Installs the handlers; false (errno set) when one cannot be installed.
bool InstallRunSignals();

// Nonzero once a stop was asked for (the number of the signal). Lock-free: read it from any
// thread, e.g. in a wait for a helper program that the first Ctrl-C must end.
const std::atomic<int>& StopSignal();

// A descriptor that is readable from the first stop signal on (never cleared), for waits that
// must end at once; -1 before InstallRunSignals or when no descriptor was left for it.
int StopSignalFd();
