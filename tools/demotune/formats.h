// The demo tune's frames written as PSG, AZX and VTX files. Each writer gives the whole file;
// the three sound alike: every write lands at the start of its frame.
#pragma once

#include "tools/demotune/tune.h"

#include <cstdint>
#include <vector>

// Metadata carried by the AZX tags and the VTX header (a PSG file carries none).
struct DemoTuneInfo {
    const char* title;
    const char* author;
    const char* from;
    const char* tracker;
    const char* comments;
    uint16_t year;
};

// The texts of the bundled tune.
const DemoTuneInfo& DemoInfo();

// PSG: "PSG" header of 16 bytes, then per frame 0xFF and the registers that changed (all of
// 0 to 12 in the first frame; 13 only where the envelope restarts).
std::vector<uint8_t> WritePsg(const std::vector<DemoFrame>& frames);

// AZX: "ZXAudio!", a tag block (title, author, year, from, comments), then the data block:
// per frame the changed registers as 6-byte records stamped 0, then the frame end 0xFF.
std::vector<uint8_t> WriteAzx(const std::vector<DemoFrame>& frames, const DemoTuneInfo& info);

// VTX: "ay" header with year, unpacked length and the five texts, then the register-major
// data (14 x frames bytes, 255 in register 13 where the envelope runs on) packed as one LZH
// stream. Empty when the encoder could not get its memory.
std::vector<uint8_t> WriteVtx(const std::vector<DemoFrame>& frames, const DemoTuneInfo& info);
