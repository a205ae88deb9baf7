// ovix-play: the terminal player. Plays songs and playlists through the same engine path as
// the desktop window, or renders them into one WAV file (--wav).
#include "cli/bundled.h"
#include "cli/options.h"
#include "cli/player.h"
#include "players/vtx_exchange.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Set by SIGINT or SIGTERM; the run stops cleanly at its next look.
std::atomic<int> interrupted{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void OnInterrupt(int) {
    interrupted.store(1);
    CancelTarnokExchange(); // a VTX song awaiting tarnok ends its wait at once
}

// The first Ctrl-C stops cleanly; SA_RESETHAND makes a second one end the process at once.
bool InstallInterruptHandler() {
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    return sigaction(SIGINT, &sa, nullptr) == 0 && sigaction(SIGTERM, &sa, nullptr) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParseResult parsed = ParseOptions(args);
    switch (parsed.status) {
    case ParseStatus::UsageError:
        std::fprintf(stderr, "ovix-play: %s\nTry 'ovix-play --help'.\n", parsed.error.c_str());
        return kExitUsage;
    case ParseStatus::Help:
        std::fputs(kUsageText, stdout);
        return kExitOk;
    case ParseStatus::Version:
        std::printf("ovix-play %s\n", OVIX_VERSION);
        return kExitOk;
    case ParseStatus::Run:
        break;
    }
    const PlayOptions& options = parsed.options;
    std::vector<std::string> files = options.files;
    if (files.empty()) {
        const std::string demo = BundledDemoTune();
        if (demo.empty()) {
            std::fprintf(stderr, "ovix-play: the bundled demo tune (assets/demo.vtx) is missing\n");
            return kExitFailed;
        }
        files.push_back(demo);
    }
    if (options.info) return RunInfo(options, files);
    if (!InstallInterruptHandler()) {
        std::perror("ovix-play: sigaction");
        return kExitFailed;
    }
    return RunPlayer(options, files, interrupted);
}
