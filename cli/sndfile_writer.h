// The compressed outputs of capture mode, by libsndfile: FLAC (lossless, level 8), Ogg Vorbis
// and Ogg Opus, tagged from the first song's information.
#pragma once

#include "cli/output_writer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class OutputKind { Wav, Flac, Ogg, Opus };

// The kind an output path asks for by its extension (either case); anything else is a WAV
// file, as every path was before there were other kinds.
OutputKind OutputKindOf(const std::string& path);

// The file extension of kind, without the dot ("wav", "flac", "ogg", "opus").
const char* OutputExtension(OutputKind kind);

// Why kind cannot hold the given format, or empty when it can (Opus takes only some rates).
std::string OutputFormatProblem(OutputKind kind, uint32_t rate);

class SndfileWriter final : public OutputWriter {
  public:
    // fd stays open (the caller owns it); onfail runs once at the first failure.
    SndfileWriter(int fd, OutputKind kind, uint32_t rate, uint16_t channels, uint16_t bits,
                  std::function<void()> onfail);
    ~SndfileWriter() override;
    SndfileWriter(const SndfileWriter&) = delete;
    SndfileWriter& operator=(const SndfileWriter&) = delete;

    // Checks the format; the file itself is begun at the first frame, when the song's
    // information (the tags) is known.
    bool Start() override;
    bool WriteFrame(const uint8_t* bytes, size_t count) override;
    WriteStatus Finish() override;
    WriteStatus Status() const override { return status_.load(); }
    std::string ErrorText() const override;

  private:
    bool Load(); // libsndfile's functions into sf_, or Fail
    bool Begin();
    void Fail(std::string text);

    int fd_;
    OutputKind kind_;
    uint32_t rate_;
    uint16_t channels_, bits_;
    std::function<void()> onfail_;
    void* file_ = nullptr;                  // SNDFILE*
    const struct SndfileApi* sf_ = nullptr; // from Load
    std::vector<short> samples_;
    std::atomic<WriteStatus> status_{WriteStatus::Ok};
    std::string error_; // set before status_ changes
};
