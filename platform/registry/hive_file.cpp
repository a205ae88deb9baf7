#include "platform/registry/hive_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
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

std::atomic<std::size_t> filereads{0};

// Reads a regular file whole. The open never blocks (a FIFO or a device named like the file
// would hang it); anything but a regular file is unreadable.
ReadResult ReadWhole(const std::string& path, std::string& out, struct stat* info) {
    out.clear();
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // No folder on the way (ENOTDIR included) means no file yet, not a file we cannot read.
    if (fd.get() < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > kMaxHiveBytes)
        return ReadResult::Failed;
    filereads.fetch_add(1, std::memory_order_relaxed);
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
    // Taken after reading, so that a change made while reading shows as a different file.
    if (fstat(fd.get(), &st) != 0) return ReadResult::Failed;
    if (info != nullptr) *info = st;
    return ReadResult::Read;
}

// The hive as last read or written, with the identity of the file it came from: a start makes
// some three dozen calls, and each would otherwise read and parse the whole file again. A file
// changed since (by another player, an editor, a rename over it) no longer matches and is read
// afresh.
struct CachedHive {
    bool valid = false;
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    Hive hive;
};

std::mutex cachelock;
CachedHive cache;

bool SameFile(const CachedHive& c, const std::string& path, const struct stat& st) {
    return c.valid && c.path == path && c.device == st.st_dev && c.inode == st.st_ino &&
           c.size == st.st_size && c.modified.tv_sec == st.st_mtim.tv_sec &&
           c.modified.tv_nsec == st.st_mtim.tv_nsec && c.changed.tv_sec == st.st_ctim.tv_sec &&
           c.changed.tv_nsec == st.st_ctim.tv_nsec;
}

void Remember(const std::string& path, const struct stat& st, const Hive& hive) {
    std::lock_guard<std::mutex> guard(cachelock);
    cache.valid = true;
    cache.path = path;
    cache.device = st.st_dev;
    cache.inode = st.st_ino;
    cache.size = st.st_size;
    cache.modified = st.st_mtim;
    cache.changed = st.st_ctim;
    cache.hive = hive;
}

void Forget() {
    std::lock_guard<std::mutex> guard(cachelock);
    cache.valid = false;
    cache.hive = Hive{};
}

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a write must land: the file itself, or, when it is a symbolic link (a user keeping
// dotfiles elsewhere), the file the chain of links ends at, so that the link stays a link.
// A dangling link gives its missing target, which the write then creates.
bool ResolveLinks(std::string path, std::string& target) {
    for (int hops = 0; hops < 40; ++hops) { // the kernel's own bound on a chain of links
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = path;
            return true;
        }
        char link[PATH_MAX];
        ssize_t n = readlink(path.c_str(), link, sizeof link);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof link) return false;
        std::string next(link, static_cast<std::size_t>(n));
        path = next.front() == '/' ? next : FolderOf(path) + "/" + next;
    }
    return false;
}

// Our temporary files are "<name>.XXXXXX" with a letter-digit suffix in a shape of our own
// (upper-case letter, digit, three times: "K7Q2M9"), a name no user gives a copy, so that the
// leftovers of a save killed by SIGKILL can be told apart from a user's "registry.reg.backup".
constexpr std::size_t kSuffixLength = 6;

bool OurSuffix(std::string_view suffix) {
    if (suffix.size() != kSuffixLength) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = suffix[i];
        if (i % 2 == 0 ? !(c >= 'A' && c <= 'Z') : !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

// Creates a new temporary file beside `path`, private to the user; its name goes to `temp`.
int CreateTemp(const std::string& path, std::string& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char bits[kSuffixLength] = {};
        if (getrandom(bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            unsigned long mix = static_cast<unsigned long>(now.tv_nsec) ^
                                static_cast<unsigned long>(getpid()) << 16 ^
                                static_cast<unsigned long>(attempt) << 8;
            for (unsigned char& b : bits) {
                b = static_cast<unsigned char>(mix);
                mix = mix * 6364136223846793005ul + 1442695040888963407ul;
                b ^= static_cast<unsigned char>(mix >> 33);
            }
        }
        temp = path + '.';
        for (std::size_t i = 0; i < kSuffixLength; ++i)
            temp.push_back(i % 2 == 0 ? static_cast<char>('A' + bits[i] % 26)
                                      : static_cast<char>('0' + bits[i] % 10));
        int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// A temporary file a killed save left behind: "<name>." and our suffix, a regular file of ours
// with one link. Anything else named like it is not ours to remove.
bool IsLeftoverTemp(int dir, const std::string& base, const char* entry) {
    std::string_view name(entry);
    if (name.size() != base.size() + 1 + kSuffixLength || name.substr(0, base.size()) != base ||
        name[base.size()] != '.' || !OurSuffix(name.substr(base.size() + 1)))
        return false;
    struct stat st {};
    return fstatat(dir, entry, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid == geteuid() && st.st_nlink == 1;
}

// Removes such leftovers beside the file. Runs under the lock, so no save is writing one.
void RemoveLeftoverTemps(const std::string& target) {
    std::string base = target.substr(target.rfind('/') + 1);
    DIR* dir = opendir(FolderOf(target).c_str());
    if (dir == nullptr) return;
    while (const dirent* e = readdir(dir))
        if (IsLeftoverTemp(dirfd(dir), base, e->d_name)) unlinkat(dirfd(dir), e->d_name, 0);
    closedir(dir);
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
bool ReplaceFile(const std::string& path, const std::string& text, mode_t mode) {
    std::string temp;
    FileDescriptor fd(CreateTemp(path, temp));
    if (fd.get() < 0) return false;
    ScopeExit removetemp([&temp] { unlink(temp.c_str()); });
    if (!WriteAll(fd.get(), text) || fchmod(fd.get(), mode) != 0 || fsync(fd.get()) != 0 ||
        !fd.Close())
        return false;
    if (rename(temp.c_str(), path.c_str()) != 0) return false;
    removetemp.Release();
    FileDescriptor dir(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) fsync(dir.get()); // the file is in place; a failed folder sync is no loss
    return true;
}

} // namespace

std::string HiveFilePath() {
    std::string folder = FolderPath();
    return folder.empty() ? folder : folder + kFileName;
}

std::size_t HiveFileReads() {
    return filereads.load(std::memory_order_relaxed);
}

LoadResult LoadHive(Hive& out) {
    out = Hive{};
    std::string path = HiveFilePath();
    if (path.empty()) return LoadResult::Missing;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        std::lock_guard<std::mutex> guard(cachelock);
        if (SameFile(cache, path, st)) {
            out = cache.hive;
            return LoadResult::Loaded;
        }
    }
    std::string text;
    switch (ReadWhole(path, text, &st)) {
    case ReadResult::Missing:
        return LoadResult::Missing;
    case ReadResult::Failed:
        return LoadResult::Unreadable;
    case ReadResult::Read:
        break;
    }
    out = ParseHive(text);
    Remember(path, st, out);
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
    std::string target;
    if (!ResolveLinks(path, target)) return ERROR_ACCESS_DENIED;
    // Reread under the lock: what another player wrote since is kept.
    std::string text;
    struct stat st {};
    ReadResult read = ReadWhole(target, text, &st);
    if (read == ReadResult::Failed)
        return ERROR_ACCESS_DENIED; // never overwrite what we could not read
    mode_t mode = read == ReadResult::Read ? st.st_mode & 07777 : 0600;
    Hive hive = ParseHive(text);
    if (change(hive)) {
        RemoveLeftoverTemps(target);
        if (!ReplaceFile(target, SerialiseHive(hive), mode)) {
            Forget();
            return ERROR_ACCESS_DENIED;
        }
        if (stat(target.c_str(), &st) == 0)
            Remember(path, st, hive);
        else
            Forget();
    } else if (read == ReadResult::Read) {
        Remember(path, st, hive);
    }
    if (after != nullptr) *after = std::move(hive);
    return ERROR_SUCCESS; // the lock goes with its descriptor
}

} // namespace hive
