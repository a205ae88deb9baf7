// A private temporary folder for one exchange with another program: made with mkdtemp (mode
// 0700) under $TMPDIR or /tmp, and removed with everything in it when the record ends.
#pragma once

#include <string>

class TempFolder {
  public:
    // Makes a fresh folder named <prefix>XXXXXX; Ok() tells whether it exists.
    explicit TempFolder(const char* prefix = "ovix-");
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
};

// Writes size bytes to a new file at path (it must not exist yet: O_EXCL, mode 0600).
// Returns 0 or the errno of the failed step; a partly written file is removed.
int WriteNewFile(const std::string& path, const void* data, size_t size);
