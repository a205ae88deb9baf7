// The VTX header as this player reads it: chip signature "ay" or "ym" at 0, loop frame (16-bit)
// at 3, year (16-bit) at
// 10, unpacked register-data length (32-bit) at 12, five NUL-ended texts from 16, then the
// packed register data. Little-endian numbers.
#pragma once

#include <cstdint>
#include <string_view>

// Offsets of the header's fields (bytes).
inline constexpr uint32_t kVtxLoopOffset = 3;
inline constexpr uint32_t kVtxYearOffset = 10;
inline constexpr uint32_t kVtxLengthOffset = 12;
inline constexpr uint32_t kVtxTextsOffset = 16;

// The largest unpacked length played: 24 hours of frames (14 registers x 50 frames x 86400 s),
// far more than any real tune; a larger one is refused before anything is allocated (bytes).
inline constexpr uint32_t kVtxMaxUnpacked = 14u * 50u * 86400u;

struct VtxHeader {
    uint16_t loopframe =
        0; // where a repeat starts (--loop); the player takes one past the end as 0
    uint16_t year = 0;
    uint32_t unpackedlength = 0; // bytes: 14 x frames for a sound file
    // title, author, from, tracker, comments: views into the file, without their NUL. A text
    // that runs to the end of the file ends there; none is cut here (SongInfo keeps 255).
    std::string_view texts[5];
    uint32_t packedoffset = 0; // first byte after the fifth NUL (or the file length)
};

enum class VtxHeaderStatus {
    Ok,
    NotVtx,   // no "ay"/"ym" signature, or the file ends inside the fixed 16 bytes
    TooLarge, // unpackedlength above kVtxMaxUnpacked
};

// The cheap test: the file begins with "ay" or "ym" (case-sensitive).
bool HasVtxSignature(const uint8_t* data, uint32_t size);

// Reads the header of the size bytes at data into header; reads nothing past size.
VtxHeaderStatus ReadVtxHeader(const uint8_t* data, uint32_t size, VtxHeader& header);
