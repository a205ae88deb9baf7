// What every output of capture mode is: a frame sink that starts, takes the frames of the run
// and finishes, keeping its first failure.
#pragma once

#include "engine/capture.h"

#include <string>

enum class WriteStatus { Ok, WriteFailed, TooLarge };

class OutputWriter : public FrameSink {
  public:
    // Writes what precedes the frames (a header); false (Status() says why) when it cannot.
    virtual bool Start() = 0;
    // Flushes and completes the file (sizes, trailers). The first failure of the run.
    virtual WriteStatus Finish() = 0;
    virtual WriteStatus Status() const = 0;
    // A message for a failure: "write failed (No space left on device)" or the like.
    virtual std::string ErrorText() const = 0;
};
