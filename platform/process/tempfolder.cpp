#include "platform/process/tempfolder.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Deep enough for anything a helper program makes; deeper trees are left rather than risking
// an unbounded recursion.
constexpr int kMaxDepth = 16;

// Removes every entry of the open folder dirfd (which it closes), depth-first.
void EmptyFolder(int dirfd, int depth) {
    DIR* dir = fdopendir(dirfd);
    if (dir == nullptr) {
        close(dirfd);
        return;
    }
    std::vector<std::string> folders;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (unlinkat(dirfd, name.c_str(), 0) == 0) continue;
        if (errno == EISDIR || errno == EPERM) folders.push_back(name);
    }
    for (const std::string& name : folders) {
        if (depth >= kMaxDepth) break;
        const int child =
            openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) continue;
        EmptyFolder(child, depth + 1);
        unlinkat(dirfd, name.c_str(), AT_REMOVEDIR);
    }
    closedir(dir); // also closes dirfd
}

} // namespace

TempFolder::TempFolder(const char* prefix) {
    const char* base = std::getenv("TMPDIR");
    // A relative or empty TMPDIR would put the folder wherever the program happens to run.
    if (base == nullptr || base[0] != '/') base = "/tmp";
    std::string pattern = std::string(base) + "/" + prefix + "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) { // creates it with mode 0700
        error_ = errno;
        return;
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    if (path_.empty()) return;
    const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) EmptyFolder(fd, 0);
    rmdir(path_.c_str());
}

int WriteNewFile(const std::string& path, const void* data, size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    const auto* bytes = static_cast<const char*>(data);
    int error = 0;
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    // close can report a delayed write error (e.g. on a network file system).
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) unlink(path.c_str());
    return error;
}
