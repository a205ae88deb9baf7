#include "players/playcheck.h"

#include "players/songfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kinds the Play command accepts, tested in this order.
constexpr const char* kSupportedKinds[] = {".azx", ".psg", ".vtx", ".ym", ".pl"};

// Opens name for reading and closes it again. A folder or a device node counts as a file
// that does not open: reading it as a song would fail later, or never end (a pipe).
bool OpensAsFile(const std::string& name) {
    // O_NONBLOCK: opening a pipe that has no writer must not hang the check.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd); // read-only descriptor: nothing to lose if close reports an error
    return regular;
}

} // namespace

const char* PlayCheckMessage(PlayCheck result) {
    switch (result) {
    case PlayCheck::Ok:
        return "";
    case PlayCheck::EmptyName:
        return "Please, enter the filename.";
    case PlayCheck::Unsupported:
        return "Please, enter the supported file's filename.";
    case PlayCheck::CannotOpen:
        return "Can't open the file.";
    }
    return "";
}

PlayCheck CheckPlayName(const std::string& name) {
    if (name.empty()) return PlayCheck::EmptyName;
    const std::string lower = LowerAscii(name);
    bool supported = false;
    for (const char* kind : kSupportedKinds)
        supported = supported || lower.find(kind) != std::string::npos;
    if (!supported) return PlayCheck::Unsupported;
    return OpensAsFile(name) ? PlayCheck::Ok : PlayCheck::CannotOpen;
}

bool IsPlaylistName(const std::string& name) {
    return LowerAscii(name).find(".pl") != std::string::npos;
}
