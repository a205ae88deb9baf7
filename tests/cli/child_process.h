// Runs ovix-play (from OVIX_BIN_DIR) as a child process with its output in files, for the
// tests of the whole program.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// A scratch folder, removed with its files when the object goes.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

struct ChildResult {
    int status = -1; // exit status, or 128 + signal number
    std::string out, err;
};

// Starts ovix-play with args; its stdout and stderr go to outpath and errpath. -1 on failure.
pid_t SpawnOvixPlay(const std::vector<std::string>& args, const std::string& outpath,
                    const std::string& errpath);

// How a child starts: each standard descriptor goes to a path, or is closed when the path is
// empty; fsize > 0 sets RLIMIT_FSIZE (bytes) for the child only.
struct SpawnIo {
    std::string in = "/dev/null", out, err;
    unsigned long long fsize = 0;
};

// Starts program (a path) with args as io says. -1 on failure.
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                   const SpawnIo& io);

// Waits for the child (killing it after a generous bound, so that a hang fails instead of
// stalling the suite). Exit status, or 128 + signal number.
int WaitChild(pid_t pid);

// Runs ovix-play with args to its end.
ChildResult RunOvixPlay(const std::vector<std::string>& args);

// The size of the largest regular file the process holds open in folder (named or not yet
// named, as an output written beside its target is), 0 when none.
uint64_t OutputBytes(pid_t pid, const std::string& folder);

// Waits (up to a minute) until that file holds more than bytes; false if it never did.
bool WaitForOutput(pid_t pid, const std::string& folder, uint64_t bytes);

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& path);

// Runs ovix-play with its stderr on a pseudo-terminal (the status and progress lines are
// drawn on terminals only) and stdout into outpath: its exit status and what the terminal got.
struct TerminalRun {
    int status = -1;
    std::string seen;
};
TerminalRun RunOnTerminal(const std::vector<std::string>& args, const std::string& outpath);

std::string ReadText(const std::string& path);
std::vector<uint8_t> ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::string& bytes);
