// ovix-play started under address-space limits swept finely through the narrow band where
// the libraries load but the heap has almost nothing: a message and exit 1, never an abort
// (there the C++ runtime has no reserve left to throw bad_alloc with).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Exit status of ovix-play --version under an address-space limit of bytes (128 + signal).
int VersionUnderLimit(rlim_t bytes) {
    const std::string program = std::string(OVIX_BIN_DIR) + "/ovix-play";
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(121);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execl(program.c_str(), program.c_str(), "--version", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(OvixPlayLowMemory, TheTightestLimitsEndWithAMessageNotAnAbort) {
    if (kSanitized) GTEST_SKIP() << "a sanitizer's own reservations exceed the limits swept";
    int ran = 0;
    for (rlim_t kib = 6 * 1024; kib <= 16 * 1024; kib += 32) {
        const int status = VersionUnderLimit(kib << 10);
        // 127: the loader could not map a library (before any of our code runs).
        EXPECT_TRUE(status == 0 || status == 1 || status == 127) << kib << " KiB: " << status;
        ran += status == 0 ? 1 : 0;
    }
    EXPECT_GT(ran, 0); // the sweep reaches limits where the program runs
}

} // namespace
