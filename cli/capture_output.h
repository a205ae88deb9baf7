// The output of capture mode as a run sees it: the checks made before anything is written,
// the file (or standard output) and the writer its kind asks for, and the end that keeps a
// whole file or leaves the target as it was.
#pragma once

#include "cli/options.h"
#include "cli/output_writer.h"
#include "cli/replacing_file.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CaptureOutput {
  public:
    // onfail: run (on the writing thread) at the first failed write; it stops the run.
    explicit CaptureOutput(std::function<void()> onfail) : onfail_(std::move(onfail)) {}

    // Refuses an output that is one of the songs (kExitUsage) or that its kind cannot hold,
    // creates the file, starts the writer. kExitOk, or the exit status with the message shown.
    int Open(const PlayOptions& options, const std::vector<std::string>& files);
    OutputWriter& Writer() { return *writer_; }
    // Completes the file and gives it its name; after a failed write, removes it. kExitOk or
    // kExitFailed with the message shown; frames: written, for the closing line.
    int Close(uint64_t frames, bool quiet);

  private:
    std::function<void()> onfail_;
    std::string path_; // as given ("-": standard output)
    ReplacingFile file_;
    std::unique_ptr<OutputWriter> writer_;
};
