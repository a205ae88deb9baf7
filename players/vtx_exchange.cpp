#include "players/vtx_exchange.h"

#include "platform/msgbox/msgbox.h"
#include "platform/process/cancel.h"
#include "platform/process/child.h"
#include "platform/process/findprogram.h"
#include "platform/process/tempfolder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

VtxExchangeHooks vtxexchangehooks;

namespace {

constexpr const char* kFolderPrefix = "ovix-vtx-";

// Reads path into output when it is a regular file of exactly length bytes. A file of another
// length, or one that does not open, is left for the next poll.
bool ReadComplete(const std::string& path, uint8_t* output, uint32_t length) {
    // O_NONBLOCK: a pipe planted under the name must not hang the poll (no effect on files).
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool done = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == off_t{length};
    uint32_t got = 0;
    while (done && got < length) {
        const ssize_t n = read(fd, output + got, length - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            done = false; // shorter than it said: tarnok is still at work
        else
            got += static_cast<uint32_t>(n);
    }
    close(fd); // read-only: nothing to lose if close reports an error
    return done;
}

// Starts tarnok on the folder's files. Returns a value above kTarnokStartLimit once it runs,
// else the (capped) errno of the failure.
int StartTarnok(ChildProcess& child, const TempFolder& folder) {
    const std::string program = FindProgram(vtxexchangehooks.program);
    if (program.empty()) return ENOENT;
    const int error = child.Start(program, {folder.File("ovix.lha"), folder.File("ovix.bin"), "E"});
    if (error == 0) return kTarnokStartLimit + 1;
    return std::min(error, kTarnokStartLimit);
}

// The exchange itself; its folder, files and process are gone when it returns. startresult
// receives the start result when tarnok was to be started.
TarnokOutcome Exchange(const uint8_t* sizefield, const uint8_t* packed, uint32_t packedlength,
                       uint8_t* output, uint32_t unpackedlength, int& startresult) {
    // A fresh private folder per exchange: no other user can see, replace or pre-create its
    // files, and two players never share them. Destroyed after the child (declared later).
    if (ChildWaitsCancelled()) return TarnokOutcome::Cancelled;
    // A handled signal ends tarnok's group and removes the folder before the program ends;
    // the folders of a player killed outright are removed here, by the next exchange.
    EndChildrenAndFoldersOnFatalSignals();
    RemoveAbandonedTempFolders(kFolderPrefix);
    TempFolder folder(kFolderPrefix, TempFolder::Lock::Held);
    if (!folder.Ok()) return TarnokOutcome::NoExchange;
    vtxexchangehooks.lastfolder = folder.Path();

    // Written straight from the song in memory: a copy of a large song's data might not fit.
    // Without its input tarnok has nothing to do: the in-process decoder takes over.
    if (WriteNewFile(folder.File("ovix.lha"), {{sizefield, 4}, {packed, packedlength}}) != 0) {
        return TarnokOutcome::NoExchange;
    }

    ChildProcess child; // ended and reaped on every way out, before the folder goes
    startresult = StartTarnok(child, folder);
    if (ChildWaitsCancelled()) return TarnokOutcome::Cancelled;
    if (startresult <= kTarnokStartLimit) return TarnokOutcome::NotStarted;

    // Each poll looks at ovix.bin once its step has passed, or as soon as tarnok ends: the
    // output is complete by then. Once tarnok has ended the polls go on a step apart to the
    // tenth: a file that is still being flushed by a slow disk keeps its chance.
    const std::string binpath = folder.File("ovix.bin");
    const int step = static_cast<int>(std::min<uint32_t>(vtxexchangehooks.pollms, INT32_MAX));
    const int cancelfd = CancelFd();
    bool ended = false;
    for (int poll = 1; poll <= kTarnokPolls; ++poll) {
        if (!ended) {
            const ChildProcess::Wait wait = child.WaitUntilEnded(step, cancelfd);
            if (wait == ChildProcess::Wait::Cancelled) return TarnokOutcome::Cancelled;
            ended = wait == ChildProcess::Wait::Ended;
        } else if (SleepUnlessCancelled(step)) {
            return TarnokOutcome::Cancelled;
        }
        if (ChildWaitsCancelled()) return TarnokOutcome::Cancelled;
        vtxexchangehooks.lastpolls = poll;
        if (vtxexchangehooks.onpoll) vtxexchangehooks.onpoll(poll, folder.Path());
        if (ReadComplete(binpath, output, unpackedlength)) return TarnokOutcome::Unpacked;
    }
    return TarnokOutcome::NoOutput;
}

} // namespace

void CancelTarnokExchange() {
    CancelChildWaits();
}

TarnokOutcome UnpackWithTarnok(const uint8_t* sizefield, const uint8_t* packed,
                               uint32_t packedlength, uint8_t* output, uint32_t unpackedlength) {
    vtxexchangehooks.lastfolder.clear();
    vtxexchangehooks.lastpolls = 0;
    if (vtxexchangehooks.skip) return TarnokOutcome::NoExchange;
    int startresult = 0;
    TarnokOutcome outcome =
        Exchange(sizefield, packed, packedlength, output, unpackedlength, startresult);
    // A cancel that came while the folder was being filled or tarnok started may show as
    // another failure (its folder went); it is the cancel all the same.
    if (ChildWaitsCancelled()) outcome = TarnokOutcome::Cancelled;
    // The boxes come once the folder and the process are gone: a box waits for the user.
    if (outcome == TarnokOutcome::NotStarted) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "couldn't start tarnok.exe, make sure it's in the path!\nerror: %d",
                      startresult);
        ShowMessageBox(text, nullptr, BoxIcon::None);
    } else if (outcome == TarnokOutcome::NoOutput) {
        ShowMessageBox("Couldn't open the uncompressed file", nullptr, BoxIcon::None);
    }
    return outcome;
}
