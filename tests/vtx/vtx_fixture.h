// Helpers for the VTX player tests: VTX files made in code with our own encoder, played through
// PlaySong in capture mode, with every frame's writes and every message box recorded.
#pragma once

#include "engine/session.h"
#include "platform/msgbox/msgbox.h"
#include "players/song.h"
#include "players/vtx_exchange.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

// The register values of one rendered frame, in queue order; stamps are checked to be 0.
struct FrameWrites {
    std::vector<uint8_t> regs;
    std::vector<uint8_t> values;
};

struct VtxFixture {
    std::string signature = "ay";
    uint16_t year = 0;
    std::vector<std::string> texts = {"", "", "", "", ""}; // each followed by its NUL
    std::vector<uint8_t> unpacked;                         // register-major data
    int64_t declaredlength = -1; // the header's length; -1: unpacked.size()
    std::vector<uint8_t> packed; // the stream; empty: lzh_encode_buffer(unpacked)
    bool packedgiven = false;
};

// The file bytes of fixture.
std::vector<uint8_t> VtxFile(const VtxFixture& fixture);

// Register-major data of frames frames in which register r of frame f is value(r, f).
std::vector<uint8_t> RegisterData(uint32_t frames, uint8_t (*value)(uint32_t r, uint32_t f));

// The path of the tarnok program built beside the tests.
std::string TarnokPath();

// True when this process has no child at all, running or zombie.
bool NoChildLeft();

class VtxTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);
    // A stand-in for tarnok: a shell script with body, mode 0755.
    std::string WriteScript(const std::string& name, const std::string& body);
    // Plays path through PlaySong in capture mode at speed.
    void Play(const std::string& path, double speed = 1.0);
    // Plays the file of fixture under name.
    void PlayFixture(const VtxFixture& fixture, double speed = 1.0,
                     const std::string& name = "t.vtx");
    std::vector<std::string> Texts();

    std::filesystem::path dir_;
    std::vector<FrameWrites> frames_;
    std::vector<uint8_t> pcm_;
    std::mutex boxlock_;
    std::vector<std::string> boxes_;
    bool stampsallzero_ = true;
};
