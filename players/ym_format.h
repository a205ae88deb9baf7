// The YM register-dump formats as this player reads them, from the unpacked bytes: YM2!, YM3!
// (14 interleaved registers a frame, no header), YM3b (a little-endian loop frame at the end),
// YM4! (28-byte header), YM5! and YM6! (34-byte header, big-endian, digidrums, three texts,
// 16 registers a frame, interleaved or not). Every count and offset is checked against the
// size before it is used; nothing is copied: the song points into the data.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

enum class YmKind : uint8_t { Ym2, Ym3, Ym3b, Ym4, Ym5, Ym6 };

// Where the formats give no clock or rate: the Atari ST's 2 MHz chip at 50 frames a second.
inline constexpr uint32_t kYmDefaultClock = 2000000; // Hz
inline constexpr uint32_t kYmDefaultRate = 50;       // frames per second
// The clocks and player rates played; outside them a file is refused (Hz).
inline constexpr uint32_t kYmMinClock = 100000, kYmMaxClock = 8000000; // the chip's range
inline constexpr uint32_t kYmMaxRate = 1000;

struct YmDrum {
    const uint8_t* data = nullptr;
    uint32_t size = 0; // samples (bytes)
};

struct YmSong {
    YmKind kind = YmKind::Ym3;
    uint32_t frames = 0;
    uint32_t registers = 14; // bytes a frame: 14, or 16 from YM4 on
    bool interleaved = true; // register r of frame f at r x frames + f; else f x registers + r
    const uint8_t* block = nullptr;
    uint32_t loopframe = 0; // below frames (a loop frame past the end reads as 0)
    uint32_t clock = kYmDefaultClock;
    uint32_t rate = kYmDefaultRate;
    uint32_t attributes = 0;
    bool signeddrums = false;  // attribute bit 1
    bool fourbitdrums = false; // attribute bit 2: samples are chip levels 0..15 already
    std::vector<YmDrum> drums;
    std::string_view title, author, comment; // without their NUL
};

enum class YmStatus {
    Ok,
    Unknown,   // no YM signature we know
    Tracker,   // YMT1/YMT2/MIX1: a tracker or sample file, not a register dump
    Truncated, // a header, a drum, a text or the register block runs past the end
    BadCheck,  // YM4 to YM6 without "LeOnArD!" at offset 4
    BadClock,  // clock outside kYmMinClock..kYmMaxClock
    BadRate,   // player rate above kYmMaxRate
};

// The cheap test: "YM" at offset 0 (a register dump, a tracker file or something unknown).
bool HasYmSignature(const uint8_t* data, uint32_t size);

// Reads the size bytes at data into song. A rate of 0 in the header is taken as 50.
YmStatus ReadYm(const uint8_t* data, uint32_t size, YmSong& song);

// Register r (0..15) of frame f (below song.frames) as stored.
inline uint8_t YmRegister(const YmSong& song, uint32_t f, uint32_t r) {
    return song.interleaved ? song.block[uint64_t{r} * song.frames + f]
                            : song.block[uint64_t{f} * song.registers + r];
}

// The four-letter signature of kind, e.g. "YM3b".
const char* YmKindName(YmKind kind);

// The chip clock a song's first bytes name (Hz): the YM5/YM6 header field when count bytes
// reach it and it is in range, else kYmDefaultClock. For choosing the chip before the whole
// file is unpacked; ReadYm still checks the field.
uint32_t PeekYmClock(const uint8_t* data, uint32_t count);
