#include "cli/signals.h"

#include "players/vtx_exchange.h"

#include <csignal>

namespace {

std::atomic<int> stopsignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void OnStopSignal(int sig) {
    stopsignal.store(sig);
    CancelTarnokExchange(); // a VTX song awaiting tarnok ends its wait at once
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

} // namespace

bool InstallRunSignals() {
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
