// ovix-play under a real limit on its address space (RLIMIT_AS, set in the child before exec),
// swept from where nothing can start to where everything does: each thread it starts (the
// message loop, the playback thread, the device's player) fails at some limit, and each such
// failure ends the run with its message and exit 1, never with an uncaught exception.
#include "tests/support/test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true; // the sanitizers reserve far more address space than any limit
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct Outcome {
    int status = 0;
    std::string err;
};

Outcome PlayUnderLimit(const TestFolder& folder, const std::string& song, rlim_t bytes) {
    const std::string program = std::string(OVIX_BIN_DIR) + "/ovix-play";
    const std::string errpath = folder / "err.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_RDWR);
        if (err < 0 || null < 0) _exit(120);
        dup2(null, 0), dup2(null, 1), dup2(err, 2);
        setenv("OVIX_AUDIO_DEVICE", "null", 1);
        const rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(121);
        execl(program.c_str(), program.c_str(), "-q", song.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Outcome run;
    if (pid < 0 || waitpid(pid, &run.status, 0) != pid) run.status = -1;
    std::ifstream in(errpath);
    run.err.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

TEST(ResourceLimits, EveryThreadStartThatFailsEndsTheRunWithItsMessage) {
    if (kSanitized) GTEST_SKIP() << "a sanitizer's own reservations exceed the limits swept";
    const TestFolder folder("ovix-limit");
    ASSERT_FALSE(folder.Path().empty());
    // Three frames: the device opens and closes again at once (no packet is ever complete).
    const std::string song = folder / "short.psg";
    std::ofstream(song, std::ios::binary)
        << std::string("PSG\x1A", 4) << std::string(12, '\0') << "\xFF\x07\x3E\x08\x0F\xFF\xFF";
    int clean = 0, loopfailed = 0, devicefailed = 0;
    for (rlim_t mib = 4; mib <= 96; ++mib) {
        const Outcome run = PlayUnderLimit(folder, song, mib << 20);
        const std::string at = std::to_string(mib) + " MiB: " + run.err;
        ASSERT_TRUE(WIFEXITED(run.status)) << at; // an uncaught exception aborts
        const int code = WEXITSTATUS(run.status);
        // The dynamic loader gave up before main: its libraries or its thread-local storage.
        if (code == 127 && (run.err.find("shared librar") != std::string::npos ||
                            run.err.find("TLS data") != std::string::npos))
            continue;
        ASSERT_TRUE(code == 0 || code == 1) << at;
        if (code == 0) ++clean;
        if (run.err.find("couldn't start the thread") != std::string::npos) ++loopfailed;
        if (run.err.find("couldn't open wave device") != std::string::npos) ++devicefailed;
        EXPECT_TRUE(code == 0 || run.err.find("couldn't") != std::string::npos ||
                    run.err.find("not enough memory") != std::string::npos)
            << at;
    }
    // The sweep reached every step: a thread of ours failed, the device's failed, all ran.
    EXPECT_GT(loopfailed, 0);
    EXPECT_GT(devicefailed, 0);
    EXPECT_GT(clean, 0);
}

} // namespace
