// The exact WAV writer of capture mode: every frame's bytes after a 44-byte PCM header, in
// order, through a buffer onto a descriptor. A seekable output gets its true sizes at Finish;
// a pipe gets the streaming header (both sizes 0xFFFFFFFF, "unknown"), as pipe tools expect.
#pragma once

#include "cli/output_writer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class WavWriter final : public OutputWriter {
  public:
    // onfail runs once, on the writing thread, at the first failure (the run stops there).
    WavWriter(int fd, bool seekable, uint32_t rate, uint16_t channels, uint16_t bits,
              std::function<void()> onfail);
    // Writes the provisional header; false (Status() says why) when it cannot.
    bool Start() override;
    // Playback thread. After a failure every frame is refused.
    bool WriteFrame(const uint8_t* bytes, size_t count) override;
    // Flushes, adds RIFF's pad byte after odd data, rewrites the header with the sizes.
    WriteStatus Finish() override;

    WriteStatus Status() const override { return status_.load(); }
    int Errno() const { return errno_.load(); } // of the failed write
    uint64_t DataSize() const { return datasize_; }
    // A message for a failure: "write failed (No space left on device)" or the like.
    std::string ErrorText() const override;

  private:
    bool Flush();
    bool WriteAll(const uint8_t* bytes, size_t count);
    void Fail(WriteStatus status, int err);

    int fd_;
    bool seekable_;
    uint32_t rate_;
    uint16_t channels_, bits_;
    std::function<void()> onfail_;
    std::vector<uint8_t> buffer_;
    uint64_t datasize_ = 0;
    std::atomic<WriteStatus> status_{WriteStatus::Ok};
    std::atomic<int> errno_{0};
};
