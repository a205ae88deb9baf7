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

struct LimitedRun {
    int status = -1;    // the child's wait status
    std::string report; // what body returned
};

// Runs body in a forked child whose address space may grow by extra bytes; body's text comes
// back in report. The child ends with _exit(0) after body (no destructors of the test run).
inline LimitedRun RunWithAddressLimit(uint64_t extra, const std::function<std::string()>& body) {
    LimitedRun run;
    int pipefd[2];
    if (pipe(pipefd) != 0) return run;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        const rlim_t limit = AddressSpaceBytes() + extra;
        const rlimit rl{limit, limit};
        if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(100);
        const std::string text = body();
        ssize_t ignored = write(pipefd[1], text.data(), text.size());
        (void)ignored;
        _exit(0);
    }
    close(pipefd[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipefd[0], buffer, sizeof buffer)) > 0)
        run.report.append(buffer, static_cast<size_t>(got));
    close(pipefd[0]);
    if (pid > 0) waitpid(pid, &run.status, 0);
    return run;
}
