// The exact WAV writer of capture mode: every frame's bytes after a 44-byte PCM header, in
// order, onto a descriptor through a BackgroundWriter (the writes overlap the rendering). A
// seekable output gets its true sizes at Finish; a pipe gets the streaming header (both sizes
// 0xFFFFFFFF, "unknown"), as pipe tools expect.
#pragma once

#include "cli/background_writer.h"
#include "cli/output_writer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class WavWriter final : public OutputWriter {
  public:
    // onfail runs once, at the first failure (the run stops there): on the playback thread, or
    // on the writer's own thread for a failed write.
    WavWriter(int fd, bool seekable, uint32_t rate, uint16_t channels, uint16_t bits,
              std::function<void()> onfail);
    // Writes the provisional header; false (Status() says why) when it cannot.
    bool Start() override;
    // Playback thread. After a failure every frame is refused (a failed write is seen a chunk
    // or two after the frames it held).
    bool WriteFrame(const uint8_t* bytes, size_t count) override;
    // Flushes, adds RIFF's pad byte after odd data, rewrites the header with the sizes.
    WriteStatus Finish() override;

    WriteStatus Status() const override { return status_.load(); }
    int Errno() const { return errno_.load(); } // of the failed write
    uint64_t DataSize() const { return datasize_; }
    // A message for a failure: "write failed (No space left on device)" or the like.
    std::string ErrorText() const override;

  private:
    void Fail(WriteStatus status, int err); // any thread; the first failure stays

    int fd_;
    bool seekable_;
    uint32_t rate_;
    uint16_t channels_, bits_;
    std::function<void()> onfail_;
    std::unique_ptr<BackgroundWriter> data_; // from Start on
    uint64_t datasize_ = 0;
    std::atomic<bool> failed_{false};
    std::atomic<WriteStatus> status_{WriteStatus::Ok};
    std::atomic<int> errno_{0};
};
