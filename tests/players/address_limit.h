// Runs a piece of a test in a child process under a real address-space limit (RLIMIT_AS), so
// that running out of memory is what the code meets, and the test process never does.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// False in the sanitizer builds: their shadow memory takes address space without bound.
inline bool AddressLimitsWork() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

// True in the ThreadSanitizer build, whose shadow memory makes resident sizes meaningless.
inline bool ThreadSanitizerBuild() {
#if defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// This process's address space (bytes), from /proc/self/status.
inline uint64_t AddressSpaceBytes() {
    std::ifstream in("/proc/self/status");
    std::string name;
    uint64_t kib = 0;
    while (in >> name) {
        if (name == "VmSize:") return in >> kib ? kib << 10 : 0;
        in.ignore(1 << 16, '\n');
    }
    return 0;
}

// Sets an address-space limit of extra bytes beyond what this process holds now, runs body and
// ends the process: status 0 when body's text is expected, else 1 with the text on stderr.
// Meant as the statement of EXPECT_EXIT in the "threadsafe" death-test style, whose child is a
// fresh run of the test program: a forked copy of a test process that has run other tests
// may hold enough freed memory to serve the allocations the limit is there to refuse.
[[noreturn]] inline void ExitUnderAddressLimit(uint64_t extra,
                                               const std::function<std::string()>& body,
                                               const std::string& expected) {
    const rlim_t limit = AddressSpaceBytes() + extra;
    const rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(2);
    const std::string text = body();
    if (text == expected) _exit(0);
    const std::string shown = "got: " + text + "\nexpected: " + expected + "\n";
    ssize_t ignored = write(STDERR_FILENO, shown.data(), shown.size());
    (void)ignored;
    _exit(1);
}
