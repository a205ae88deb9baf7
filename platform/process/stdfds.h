// Standard descriptors for a program started with some of them closed (`2>&-`): without this
// the first file it opens becomes descriptor 1 or 2, and messages land inside that file.
#pragma once

#include <fcntl.h>
#include <unistd.h>

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed; call first thing in main.
// Header-only so that every program (tarnok has no other tie to this folder) takes it with
// one line. Returns the closed ones found, bit N for descriptor N: a program whose output
// is its purpose still reports that it could not write it.
inline unsigned EnsureStandardDescriptors() {
    unsigned closed = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        closed |= 1u << fd;
        // Descriptors are taken lowest first, so this fills the closed one.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            (void)dup2(opened, fd);
            (void)close(opened);
        }
    }
    return closed;
}
