// A private temporary folder for one exchange with another program: made with mkdtemp (mode
// 0700) under $TMPDIR or /tmp, and removed with everything in it when the record ends. A locked
// folder holds a lock (flock on its file kLockName) while it is in use, so that the folders of
// a program killed outright (SIGKILL) can be told from those in use and removed later; a locked
// folder is also removed at once by EndChildrenAndFoldersNow (a handled signal).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

inline constexpr const char* kLockName = "ovix.lock";

class TempFolder {
  public:
    enum class Lock { None, Held };
    // Makes a fresh folder named <prefix>XXXXXX; Ok() tells whether it exists (and, with
    // Lock::Held, holds its lock).
    explicit TempFolder(const char* prefix = "ovix-", Lock lock = Lock::None);
    // Removes the folder and all it holds (symbolic links are removed, never followed).
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Ok() const { return !path_.empty(); }
    // The folder's absolute path; empty when it could not be made.
    const std::string& Path() const { return path_; }
    // The path of name inside the folder.
    std::string File(const char* name) const { return path_ + "/" + name; }
    // The errno of the failed mkdtemp (0 when Ok).
    int Error() const { return error_; }

  private:
    std::string path_;
    int error_ = 0;
    int lockfd_ = -1;
    int guard_ = -1; // its place among the folders a fatal signal removes (locked ones only)
};

// Removes the folders <prefix>XXXXXX under $TMPDIR (or /tmp) that are ours (this user's, real
// folders, not links) and whose lock file is there and free: folders left by a program that
// was killed outright. A folder without a lock file is left alone (it may be one being made).
// Returns how many were removed.
int RemoveAbandonedTempFolders(const char* prefix);

// Writes size bytes to a new file at path (it must not exist yet: O_EXCL, mode 0600).
// Returns 0 or the errno of the failed step; a partly written file is removed.
int WriteNewFile(const std::string& path, const void* data, size_t size);

// The same with the file's bytes in pieces, one after the other (no copy of them is made).
struct FilePiece {
    const void* data;
    size_t size;
};
int WriteNewFile(const std::string& path, std::initializer_list<FilePiece> pieces);
