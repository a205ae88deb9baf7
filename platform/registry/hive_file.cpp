#include "platform/registry/hive_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace hive {
namespace {

constexpr const char* kFolder = "/Brindlemark/Ovix";
constexpr const char* kFileName = "/registry.reg";
constexpr const char* kLockName = "/registry.lock";

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }
    // Closes now, reporting the result (a late write error shows here).
    bool Close() {
        int fd = std::exchange(fd_, -1);
        return fd < 0 || close(fd) == 0;
    }

  private:
    int fd_;
};

template <typename F> class ScopeExit {
  public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() {
        if (armed_) f_();
    }
    void Release() { armed_ = false; }

  private:
    F f_;
    bool armed_ = true;
};

std::string FolderPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + kFolder;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.config" + kFolder;
    return {};
}

// Creates the folder and the missing ones above it, private to the user. Folders that exist
// are only looked at: a parent we may not write to is no obstacle.
bool MakeFolders(const std::string& path) {
    struct stat st {};
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (stat(part.c_str(), &st) != 0 && (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST))
            return false;
        if (slash == std::string::npos) break;
    }
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

enum class ReadResult { Read, Missing, Failed };

ReadResult ReadWhole(const std::string& path, std::string& out, mode_t* mode) {
    out.clear();
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // No folder on the way (ENOTDIR included) means no file yet, not a file we cannot read.
    if (fd.get() < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > kMaxHiveBytes)
        return ReadResult::Failed;
    if (mode != nullptr) *mode = st.st_mode & 07777;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadResult::Failed;
        if (n == 0) break;
        // The file may grow while being read; the limit holds all the same.
        if (out.size() + static_cast<std::size_t>(n) > kMaxHiveBytes) return ReadResult::Failed;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return ReadResult::Read;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces `path` by `text` atomically: a unique temporary file beside it, synced, renamed
// over it, and the folder synced so the rename survives a crash.
bool ReplaceFile(const std::string& folder, const std::string& path, const std::string& text,
                 mode_t mode) {
    std::string temp = path + ".XXXXXX";
    FileDescriptor fd(mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) return false;
    ScopeExit removetemp([&temp] { unlink(temp.c_str()); });
    if (!WriteAll(fd.get(), text) || fchmod(fd.get(), mode) != 0 || fsync(fd.get()) != 0 ||
        !fd.Close())
        return false;
    if (rename(temp.c_str(), path.c_str()) != 0) return false;
    removetemp.Release();
    FileDescriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) fsync(dir.get()); // the file is in place; a failed folder sync is no loss
    return true;
}

} // namespace

std::string HiveFilePath() {
    std::string folder = FolderPath();
    return folder.empty() ? folder : folder + kFileName;
}

LoadResult LoadHive(Hive& out) {
    out = Hive{};
    std::string path = HiveFilePath();
    if (path.empty()) return LoadResult::Missing;
    std::string text;
    switch (ReadWhole(path, text, nullptr)) {
    case ReadResult::Missing:
        return LoadResult::Missing;
    case ReadResult::Failed:
        return LoadResult::Unreadable;
    case ReadResult::Read:
        break;
    }
    out = ParseHive(text);
    return LoadResult::Loaded;
}

LONG UpdateHive(const std::function<bool(Hive&)>& change, Hive* after) {
    std::string folder = FolderPath();
    if (folder.empty() || !MakeFolders(folder)) return ERROR_ACCESS_DENIED;
    std::string path = folder + kFileName;
    // The lock lives in its own file: the hive file itself is replaced by every write.
    FileDescriptor lock(open((folder + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0) return ERROR_ACCESS_DENIED;
    int locked;
    do {
        locked = flock(lock.get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) return ERROR_ACCESS_DENIED;
    // Reread under the lock: what another player wrote since is kept.
    std::string text;
    mode_t mode = 0600;
    ReadResult read = ReadWhole(path, text, &mode);
    if (read == ReadResult::Failed)
        return ERROR_ACCESS_DENIED; // never overwrite what we could not read
    Hive hive = ParseHive(text);
    if (change(hive) && !ReplaceFile(folder, path, SerialiseHive(hive), mode))
        return ERROR_ACCESS_DENIED;
    if (after != nullptr) *after = std::move(hive);
    return ERROR_SUCCESS; // the lock goes with its descriptor
}

} // namespace hive
