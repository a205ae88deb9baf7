#include "cli/signals.h"

#include "cli/wakeup.h"
#include "players/vtx_exchange.h"

#include <csignal>
#include <new>

namespace {

std::atomic<int> stopsignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
// Made once and never destroyed: a handler running during exit must not write to a descriptor
// that was closed and maybe reused.
std::atomic<const Wakeup*> stopwake{nullptr};
static_assert(std::atomic<const Wakeup*>::is_always_lock_free, "read by the signal handler");

extern "C" void OnStopSignal(int sig) {
    stopsignal.store(sig);
    if (const Wakeup* wake = stopwake.load()) wake->Set(); // after the store: waiters see it
    CancelTarnokExchange(); // a VTX song awaiting tarnok ends its wait at once
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

} // namespace

bool InstallRunSignals() {
    if (stopwake.load() == nullptr)
        stopwake = new (std::nothrow) Wakeup; // lives as long as the process
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    stop.sa_flags = SA_RESETHAND; // the second signal takes its default action: the end
    sigemptyset(&stop.sa_mask);
    for (int sig : kStopSignals)
        if (sigaction(sig, &stop, nullptr) != 0) return false;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int sig : kIgnoredSignals)
        if (sigaction(sig, &ignore, nullptr) != 0) return false;
    return true;
}

const std::atomic<int>& StopSignal() {
    return stopsignal;
}

int StopSignalFd() {
    const Wakeup* wake = stopwake.load();
    return wake != nullptr ? wake->Fd() : -1;
}
