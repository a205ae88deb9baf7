// Capture mode: with session.framesink set, RenderFrame hands every frame's PCM bytes to the
// sink instead of a wave buffer, never waits, and OpenWaveOutput opens no device. A WAV file
// written this way holds exactly the frames of every RenderFrame call, in order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct FrameSink {
    virtual ~FrameSink() = default;
    // One frame's bytes (frame byte count of them), playback thread. false: the sink failed
    // (e.g. disk full); capture goes on, and the failure is kept by the sink.
    virtual bool WriteFrame(const uint8_t* bytes, size_t count) = 0;
};

// Collects the frames in memory (tests).
class MemoryFrameSink final : public FrameSink {
  public:
    bool WriteFrame(const uint8_t* bytes, size_t count) override;
    std::vector<uint8_t> bytes;
    size_t frames = 0;
};

// The 44-byte RIFF/WAVE PCM header for datasize bytes of data in the given format. The RIFF
// size counts the pad byte that follows an odd-length data chunk; the data size does not.
std::vector<uint8_t> MakeWavHeader(uint32_t rate, uint16_t channels, uint16_t bits,
                                   uint32_t datasize);

enum class WavResult { Ok, OpenFailed, WriteFailed, TooLarge, NotOpen };

// Streams frames into a WAV file. The header is written at Open with size 0 and rewritten
// with the true sizes at Close (and at Finalise), so a stopped run leaves a valid file.
// The format must be set before the first frame: it is the song's output format.
class WavFileSink final : public FrameSink {
  public:
    WavFileSink() = default;
    ~WavFileSink() override; // closes (finalising) if still open
    WavFileSink(const WavFileSink&) = delete;
    WavFileSink& operator=(const WavFileSink&) = delete;

    // Creates (truncates) path and writes a provisional header.
    WavResult Open(const std::string& path, uint32_t rate, uint16_t channels, uint16_t bits);
    // Changes the format recorded in the header (e.g. per song); the sizes stay.
    void SetFormat(uint32_t rate, uint16_t channels, uint16_t bits);
    bool WriteFrame(const uint8_t* bytes, size_t count) override;
    // Rewrites the header with the sizes so far and flushes; the file stays open.
    WavResult Finalise();
    // Finalise, add the pad byte for an odd data size, close. The first error is returned.
    WavResult Close();

    uint64_t DataSize() const { return datasize_; }
    WavResult Error() const { return error_; } // first write error, Ok if none

  private:
    std::FILE* file_ = nullptr;
    uint32_t rate_ = 44100;
    uint16_t channels_ = 2;
    uint16_t bits_ = 16;
    uint64_t datasize_ = 0;
    WavResult error_ = WavResult::Ok;
};
