#include "platform/process/tempfolder.h"

#include "platform/process/cancel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

std::string BaseFolder() {
    const char* base = std::getenv("TMPDIR");
    // A relative or empty TMPDIR would put the folder wherever the program happens to run.
    if (base == nullptr || base[0] != '/') base = "/tmp";
    return base;
}

// Whether name is prefix followed by the six characters mkdtemp puts in.
bool IsOurName(const char* name, const char* prefix) {
    const size_t length = std::strlen(prefix);
    return std::strncmp(name, prefix, length) == 0 && std::strlen(name) == length + 6;
}

} // namespace

TempFolder::TempFolder(const char* prefix, Lock lock) {
    std::string pattern = BaseFolder() + "/" + prefix + "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) { // creates it with mode 0700
        error_ = errno;
        return;
    }
    path_ = pattern;
    if (lock == Lock::None) return;
    // The lock is taken under another name and then renamed into place, so that a cleaner
    // never finds kLockName free in a folder in use.
    const std::string fresh = File("ovix.lock.new");
    lockfd_ = open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockfd_ < 0 || flock(lockfd_, LOCK_EX | LOCK_NB) != 0 ||
        rename(fresh.c_str(), File(kLockName).c_str()) != 0) {
        error_ = errno;
        if (lockfd_ >= 0) close(lockfd_);
        lockfd_ = -1;
        unlink(fresh.c_str());
        rmdir(path_.c_str());
        path_.clear();
        return;
    }
    guard_ = GuardFolder(path_.c_str());
}

TempFolder::~TempFolder() {
    if (path_.empty()) return;
    const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) EmptyFolder(fd, 0);
    rmdir(path_.c_str());
    UnguardFolder(guard_);
    // Released only once the folder is gone: until then no cleaner takes it for abandoned.
    if (lockfd_ >= 0) close(lockfd_);
}

int RemoveAbandonedTempFolders(const char* prefix) {
    const std::string base = BaseFolder();
    const int basefd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (basefd < 0) return 0;
    DIR* dir = fdopendir(basefd);
    if (dir == nullptr) {
        close(basefd);
        return 0;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir))
        if (IsOurName(entry->d_name, prefix)) names.emplace_back(entry->d_name);
    int removed = 0;
    for (const std::string& name : names) {
        const int folder =
            openat(basefd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) continue;
        struct stat st {};
        const int lock = openat(folder, kLockName, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        // Only our own folders (a shared /tmp holds everyone's), and only with a free lock.
        if (fstat(folder, &st) != 0 || st.st_uid != geteuid() || lock < 0 ||
            flock(lock, LOCK_EX | LOCK_NB) != 0) {
            if (lock >= 0) close(lock);
            close(folder);
            continue;
        }
        EmptyFolder(folder, 0); // closes folder
        if (unlinkat(basefd, name.c_str(), AT_REMOVEDIR) == 0) ++removed;
        close(lock);
    }
    closedir(dir); // also closes basefd
    return removed;
}

int WriteNewFile(const std::string& path, const void* data, size_t size) {
    return WriteNewFile(path, {FilePiece{data, size}});
}

int WriteNewFile(const std::string& path, std::initializer_list<FilePiece> pieces) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    int error = 0;
    for (const FilePiece& piece : pieces) {
        const auto* bytes = static_cast<const char*>(piece.data);
        size_t size = piece.size;
        while (error == 0 && size > 0) {
            const ssize_t written = write(fd, bytes, size);
            if (written < 0) {
                if (errno == EINTR) continue;
                error = errno;
                break;
            }
            bytes += written;
            size -= static_cast<size_t>(written);
        }
    }
    // close can report a delayed write error (e.g. on a network file system).
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) unlink(path.c_str());
    return error;
}
