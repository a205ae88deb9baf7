// The standard-descriptor guard every program calls first.
#include "platform/process/stdfds.h"

#include <gtest/gtest.h>

#include <climits>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a child: closes the descriptors of mask, runs the guard, and exits 0 when it reported
// exactly those and each of 0, 1, 2 is open on /dev/null or as before.
int GuardInChild(unsigned mask) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (int fd = 0; fd <= 2; ++fd)
            if ((mask & (1u << fd)) != 0) close(fd);
        if (EnsureStandardDescriptors() != mask) _exit(1);
        for (int fd = 0; fd <= 2; ++fd) {
            if ((mask & (1u << fd)) == 0) continue;
            char link[PATH_MAX] = {};
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            if (readlink(self.c_str(), link, sizeof(link) - 1) < 0) _exit(2);
            if (std::string(link) != "/dev/null") _exit(3);
        }
        if (EnsureStandardDescriptors() != 0) _exit(4); // nothing left to do
        _exit(0);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardDescriptors, EachClosedOneIsOpenedOnDevNull) {
    for (unsigned mask = 0; mask < 8; ++mask)
        EXPECT_EQ(GuardInChild(mask), 0) << "closed mask " << mask;
}

} // namespace
