#include "cli/replacing_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The mode a plain fopen would have given the file: 0666 less the umask.
mode_t CreationMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// A name beside final_ for the moment between link and rename: NAME.XXXXXX, as mkstemp makes.
std::string RandomSibling(const std::string& path) {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    std::string name = path + ".";
    for (int i = 0; i < 6; ++i)
        name += kChars[rd() % (sizeof(kChars) - 1)];
    return name;
}

} // namespace

bool ReplacingFile::Open(const std::string& target, std::string& error) {
    Discard();
    final_ = target;
    struct stat st {};
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Write through the link: the link stays, the file it names is replaced.
        char resolved[PATH_MAX];
        if (realpath(target.c_str(), resolved) != nullptr) final_ = resolved;
    }
    if (stat(final_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            error = std::strerror(EISDIR);
            return false;
        }
        fd_ = open(final_.c_str(), O_WRONLY | O_CLOEXEC | O_TRUNC);
        if (fd_ < 0) {
            error = std::strerror(errno);
            return false;
        }
        direct_ = true;
        seekable_ = lseek(fd_, 0, SEEK_CUR) >= 0 && S_ISBLK(st.st_mode);
        return true;
    }
    folder_ = FolderOf(final_);
    // A replaced file keeps its permissions; a new one gets those fopen would give it.
    struct stat old {};
    const mode_t mode = stat(final_.c_str(), &old) == 0 ? (old.st_mode & 07777) : CreationMode();
    fd_ = open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd_ >= 0) {
        unnamed_ = true;
        (void)fchmod(fd_, mode); // O_TMPFILE's mode is cut by the umask like any other
    } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        // No unnamed files on this file system: a named one, removed again on every way out
        // the program can handle.
        tempname_ = final_ + ".XXXXXX";
        fd_ = mkostemp(tempname_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            error = std::strerror(errno);
            tempname_.clear();
            return false;
        }
        (void)fchmod(fd_, mode);
    } else {
        error = std::strerror(errno);
        return false;
    }
    seekable_ = true;
    return true;
}

bool ReplacingFile::Commit(std::string& error) {
    if (fd_ < 0) {
        error = std::strerror(EBADF);
        return false;
    }
    bool ok = true;
    if (!direct_ && unnamed_) {
        // linkat cannot replace a name, so link under a fresh one and rename that over the
        // target: the target is the old file or the whole new one at every moment.
        const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            tempname_ = RandomSibling(final_);
            // Without /proc, AT_EMPTY_PATH does the same for a privileged process.
            if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, tempname_.c_str(), AT_SYMLINK_FOLLOW) ==
                    0 ||
                (errno != EEXIST &&
                 linkat(fd_, "", AT_FDCWD, tempname_.c_str(), AT_EMPTY_PATH) == 0))
                break;
            const int err = errno;
            tempname_.clear();
            if (err != EEXIST) {
                error = std::strerror(err);
                ok = false;
                break;
            }
        }
        if (ok && tempname_.empty()) {
            error = std::strerror(EEXIST);
            ok = false;
        }
    }
    if (ok && !direct_ && rename(tempname_.c_str(), final_.c_str()) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    if (ok) tempname_.clear();
    if (close(fd_) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    fd_ = -1;
    Discard(); // removes the named temporary after a failure
    return ok;
}

void ReplacingFile::Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!tempname_.empty()) unlink(tempname_.c_str());
    tempname_.clear();
    direct_ = seekable_ = unnamed_ = false;
}
