// Helpers for the YM tests: LHA archives and YM files made in code (our own encoder for
// -lh5-), played through PlaySong in capture mode with every frame's timed writes and every
// message box recorded.
#pragma once

#include "engine/session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// One archive member as the test wants it written.
struct LhaFixture {
    int level = 0;     // 0, 1 or 2
    char method = '5'; // the digit of "-lhN-"
    std::string name = "SONG.YM";
    std::vector<uint8_t> data;                    // the original bytes
    std::vector<std::vector<uint8_t>> extensions; // level 1/2: extension headers (type + fields)
    bool headercrc = false; // level 2: a type-0 extension holding the header's CRC
};

// The archive bytes of fixture, checksum and CRCs right.
std::vector<uint8_t> LhaArchive(const LhaFixture& fixture);

// A YM file's register frames: frames[f][r], 14 or 16 registers.
using YmFrames = std::vector<std::vector<uint8_t>>;

struct YmFixture {
    std::string signature = "YM5!";
    YmFrames frames;
    bool interleaved = true;
    uint32_t clock = 2000000, rate = 50, loop = 0, attributes = 1; // attributes bit 0 set below
    std::vector<std::vector<uint8_t>> drums;
    std::string title = "Title", author = "Author", comment = "Comment";
    bool end = true; // "End!" after the frames
};

// The unpacked YM bytes of fixture (YM2/YM3/YM3b: signature, interleaved frames, YM3b's
// little-endian loop frame; YM4/5/6: the header, drums, texts and frames).
std::vector<uint8_t> YmData(const YmFixture& fixture);

// n frames of 16 registers, every register 0 but r7 = 0x3F (all off) and r13 = 255.
YmFrames QuietFrames(uint32_t n, uint32_t registers = 16);

struct TimedWrite {
    uint8_t reg, value;
    uint32_t stamp;
    bool operator==(const TimedWrite&) const = default;
};

class YmTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);
    void Play(const std::string& path, double speed = 1.0);
    // Plays the fixture's YM data, packed in a level-0 -lh5- archive unless raw.
    void PlayYm(const YmFixture& fixture, bool raw = false, double speed = 1.0);
    // The writes of rendered frame i to register reg, in queue order.
    std::vector<TimedWrite> WritesOf(size_t frame, uint8_t reg) const;

    std::filesystem::path dir_;
    std::vector<std::vector<TimedWrite>> frames_;
    std::vector<uint8_t> pcm_;
    std::vector<std::string> boxes_;
};
