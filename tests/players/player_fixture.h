// Helpers for the player tests: song files built in code, played through PlaySong in capture
// mode, with every frame's queued writes and every message box recorded.
#pragma once

#include "engine/session.h"
#include "platform/msgbox/msgbox.h"
#include "players/song.h"
#include "players/songframe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

struct Write {
    uint8_t reg;
    uint8_t value;
    uint32_t stamp;
    bool operator==(const Write&) const = default;
};
using Frame = std::vector<Write>;

// What one playback showed: the writes of each rendered frame, its boxes, and per frame the
// progress and playlist flag seen just before it rendered.
struct PlayRecord {
    std::vector<Frame> frames;
    std::vector<MessageBoxRequest> boxes;
    std::vector<uint32_t> progress;
    std::vector<int32_t> playlistflags;
    std::vector<uint8_t> pcm; // every rendered frame's bytes, in order
};

// Writes bytes to a file of the given name in a fresh folder per test.
class PlayerTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);
    std::string WriteText(const std::string& name, const std::string& text);

    // Plays path with PlaySong (or PlayPlaylist for playlist = true) at the given speed.
    void Play(const std::string& path, double speed = 1.0, bool playlist = false);

    std::filesystem::path dir_;
    PlayRecord record_;
    std::mutex boxlock_;
};

// A PSG file: the 16-byte header, then the data stream.
std::vector<uint8_t> PsgFile(const std::vector<uint8_t>& stream);

// Builds an AZX file: header, optional tags, data block.
class AzxBuilder {
  public:
    AzxBuilder();
    AzxBuilder& Tag(uint8_t tag, const std::string& text);
    AzxBuilder& EndTags();
    AzxBuilder& Data(); // the 0x15 that opens the data block
    AzxBuilder& Write(uint32_t stamp, uint8_t reg, uint8_t value);
    AzxBuilder& FrameEnd();
    AzxBuilder& Pause(uint32_t frames);
    AzxBuilder& Raw(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> bytes;
};

// 64-bit FNV-1a of bytes: the golden value of rendered output.
uint64_t Fnv1a(const std::vector<uint8_t>& bytes);
