// ovix-play: the terminal player. Plays songs and playlists through the same engine path as
// the desktop window, or renders them into one WAV file (--wav).
#include "cli/batch.h"
#include "cli/bundled.h"
#include "cli/options.h"
#include "cli/player.h"
#include "cli/signals.h"
#include "cli/stems_run.h"
#include "platform/process/stdfds.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Standard output was closed when the program started (it is /dev/null now).
bool stdoutclosed = false;

// What a program whose output is its purpose owes its caller: exit 1 with a message when that
// output could not be written (a full disk, a closed descriptor), as GNU tools do.
int FinishStdout(int status) {
    int err = 0;
    if (stdoutclosed)
        err = EBADF;
    else if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
        err = errno != 0 ? errno : EIO;
    if (err == 0) return status;
    std::fprintf(stderr, "ovix-play: write error: %s\n", std::strerror(err));
    return kExitFailed;
}

int Run(int argc, char** argv) {
    stdoutclosed = (EnsureStandardDescriptors() & 2u) != 0;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParseResult parsed = ParseOptions(args);
    switch (parsed.status) {
    case ParseStatus::UsageError:
        std::fprintf(stderr, "ovix-play: %s\nTry 'ovix-play --help'.\n", parsed.error.c_str());
        return kExitUsage;
    case ParseStatus::Help:
        std::fputs(kUsageText, stdout);
        return FinishStdout(kExitOk);
    case ParseStatus::Version:
        std::printf("ovix-play %s\n", OVIX_VERSION);
        return FinishStdout(kExitOk);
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
    if (!InstallRunSignals()) {
        std::perror("ovix-play: sigaction");
        return kExitFailed;
    }
    if (options.info) return FinishStdout(RunInfo(options, files));
    if (options.wavpath == "-" && stdoutclosed) return FinishStdout(kExitOk); // nowhere to go
    const bool batch =
        !options.wavpath.empty() && options.wavpath != "-" && IsBatchOutput(options.wavpath);
    if (!batch && (!options.outputformat.empty() || options.force || options.jobs != 0)) {
        std::fprintf(stderr, "ovix-play: --output-format, --force and -j need a folder as the "
                             "output (-o DIR/)\nTry 'ovix-play --help'.\n");
        return kExitUsage;
    }
    if (!options.stemsdir.empty() && !options.info) return RunStems(options, files, StopSignal());
    if (batch) {
        // The children are this same program, by its true path (argv[0] may be any name).
        char self[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        return RunBatch(options, files, n > 0 ? std::string(self, static_cast<size_t>(n)) : argv[0],
                        StopSignal());
    }
    return RunPlayer(options, files, StopSignal());
}

// With no memory left even for an exception object (a tiny address-space limit), the runtime
// ends the program through terminate: that too is the message and exit 1. Any other uncaught
// exception keeps the default abort, so a real fault still leaves its core.
[[noreturn]] void OnTerminate() {
    bool nomemory = true;
    if (const std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
        } catch (...) {
            nomemory = false;
        }
    }
    if (!nomemory) std::abort();
    static const char kText[] = "ovix-play: not enough memory\n";
    (void)!write(2, kText, sizeof kText - 1);
    _exit(kExitFailed);
}

} // namespace

// Memory can run out before the engine's own checked steps are reached (the option texts, the
// list of names): that is a message and exit 1, not an abort.
int main(int argc, char** argv) {
    std::set_terminate(OnTerminate);
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("ovix-play: not enough memory\n", stderr);
        return kExitFailed;
    }
}
