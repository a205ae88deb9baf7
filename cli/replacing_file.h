// An output file that replaces its target whole or not at all: the bytes go to a file in the
// target's own folder (so the rename stays on one file system) that has no name until Commit
// links it in place, so a run that dies, even by SIGKILL, leaves the target as it was.
#pragma once

#include <string>

class ReplacingFile {
  public:
    ReplacingFile() = default;
    ~ReplacingFile() { Discard(); }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the hidden file beside target (a symlinked target: beside the file it points
    // to, which the rename then replaces). A target that exists and is not a regular file (a
    // device such as /dev/null, a FIFO) is opened and written directly, as there is nothing
    // to rename over. false with a message in error (strerror text) on failure.
    bool Open(const std::string& target, std::string& error);
    int Fd() const { return fd_; }
    // True when the output is seekable (a regular file): headers can be rewritten.
    bool Seekable() const { return seekable_; }
    // Gives the file its final name (replacing the target) and closes it. false with error.
    bool Commit(std::string& error);
    // Closes and removes the unfinished file; the target stays untouched.
    void Discard();

  private:
    int fd_ = -1;
    bool direct_ = false; // writing the target itself (not a regular file)
    bool seekable_ = false;
    bool unnamed_ = false; // O_TMPFILE: linked in at Commit
    std::string folder_;   // the target's folder
    std::string final_;    // the path the rename gives
    std::string tempname_; // the named temporary (mkstemp fallback)
};
