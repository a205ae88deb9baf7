#include "players/ym_format.h"

#include <cstring>

namespace {

uint32_t Be16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] << 8 | p[1]);
}

uint32_t Be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

struct Signature {
    char text[5];
    YmKind kind;
};
constexpr Signature kDumps[] = {
    {"YM2!", YmKind::Ym2}, {"YM3!", YmKind::Ym3}, {"YM3b", YmKind::Ym3b},
    {"YM4!", YmKind::Ym4}, {"YM5!", YmKind::Ym5}, {"YM6!", YmKind::Ym6},
};
constexpr const char* kTrackers[] = {"YMT1", "YMT2", "MIX1"};

constexpr uint32_t kOldRegisters = 14, kNewRegisters = 16;

// The headerless formats: interleaved frames of 14 registers after the signature (YM3b: and a
// loop frame in the last four bytes, little-endian in every file we have seen).
YmStatus ReadOld(const uint8_t* data, uint32_t size, YmSong& song) {
    uint32_t tail = 0;
    if (song.kind == YmKind::Ym3b) {
        if (size < 8) return YmStatus::Truncated;
        tail = 4;
        const uint8_t* p = data + size - 4;
        song.loopframe = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
    song.registers = kOldRegisters;
    song.frames = (size - 4 - tail) / kOldRegisters; // a partial last frame is not played
    song.block = data + 4;
    return YmStatus::Ok;
}

// YM4, YM5 and YM6: header, digidrums, three texts, then the register block; the "End!"
// that should follow it is not required (real files lack it or have it displaced).
YmStatus ReadNew(const uint8_t* data, uint32_t size, YmSong& song) {
    const bool ym4 = song.kind == YmKind::Ym4;
    const uint32_t fixed = ym4 ? 28 : 34;
    if (size < fixed) return YmStatus::Truncated;
    if (std::memcmp(data + 4, "LeOnArD!", 8) != 0) return YmStatus::BadCheck;
    song.registers = kNewRegisters;
    song.frames = Be32(data + 12);
    song.attributes = Be32(data + 16);
    song.interleaved = (song.attributes & 1u) != 0;
    song.signeddrums = (song.attributes & 2u) != 0;
    song.fourbitdrums = (song.attributes & 4u) != 0;
    uint32_t drums = 0;
    uint64_t pos = fixed;
    if (ym4) {
        drums = Be32(data + 20);
        song.loopframe = Be32(data + 24);
    } else {
        drums = Be16(data + 20);
        // 0 in either field says nothing: the format's usual 2 MHz and 50 Hz.
        song.clock = Be32(data + 22);
        if (song.clock == 0) song.clock = kYmDefaultClock;
        song.rate = Be16(data + 26);
        if (song.rate == 0) song.rate = kYmDefaultRate;
        song.loopframe = Be32(data + 28);
        pos += Be16(data + 32); // extra data, skipped
    }
    if (song.clock < kYmMinClock || song.clock > kYmMaxClock) return YmStatus::BadClock;
    if (song.rate > kYmMaxRate) return YmStatus::BadRate;
    // Each drum takes at least its 4-byte size, so a count the file cannot hold stops here
    // before anything is reserved for it.
    if (drums > (size - fixed) / 4) return YmStatus::Truncated;
    song.drums.reserve(drums);
    for (uint32_t i = 0; i < drums; ++i) {
        if (pos + 4 > size) return YmStatus::Truncated;
        const uint32_t length = Be32(data + pos);
        pos += 4;
        if (length > size - pos) return YmStatus::Truncated;
        song.drums.push_back(YmDrum{data + pos, length});
        pos += length;
    }
    std::string_view* texts[3] = {&song.title, &song.author, &song.comment};
    for (std::string_view* text : texts) {
        if (pos >= size) return YmStatus::Truncated;
        const void* nul = std::memchr(data + pos, 0, size - pos);
        if (nul == nullptr) return YmStatus::Truncated;
        const uint64_t length = static_cast<const uint8_t*>(nul) - (data + pos);
        *text = std::string_view(reinterpret_cast<const char*>(data + pos), length);
        pos += length + 1;
    }
    if (uint64_t{song.frames} * kNewRegisters > size - pos) return YmStatus::Truncated;
    song.block = data + pos;
    return YmStatus::Ok;
}

} // namespace

bool HasYmSignature(const uint8_t* data, uint32_t size) {
    return size >= 4 && (std::memcmp(data, "YM", 2) == 0 || std::memcmp(data, "MIX1", 4) == 0);
}

YmStatus ReadYm(const uint8_t* data, uint32_t size, YmSong& song) {
    song = YmSong{};
    if (size < 4) return YmStatus::Unknown;
    for (const char* tracker : kTrackers)
        if (std::memcmp(data, tracker, 4) == 0) return YmStatus::Tracker;
    const Signature* found = nullptr;
    for (const Signature& s : kDumps)
        if (std::memcmp(data, s.text, 4) == 0) found = &s;
    if (found == nullptr) return YmStatus::Unknown;
    song.kind = found->kind;
    const bool old =
        song.kind == YmKind::Ym2 || song.kind == YmKind::Ym3 || song.kind == YmKind::Ym3b;
    const YmStatus status = old ? ReadOld(data, size, song) : ReadNew(data, size, song);
    if (status != YmStatus::Ok) return status;
    if (song.loopframe >= song.frames) song.loopframe = 0;
    return YmStatus::Ok;
}

const char* YmKindName(YmKind kind) {
    for (const Signature& s : kDumps)
        if (s.kind == kind) return s.text;
    return "";
}

uint32_t PeekYmClock(const uint8_t* data, uint32_t count) {
    if (count < 26 || (std::memcmp(data, "YM5!", 4) != 0 && std::memcmp(data, "YM6!", 4) != 0))
        return kYmDefaultClock;
    const uint32_t clock = Be32(data + 22);
    return clock >= kYmMinClock && clock <= kYmMaxClock ? clock : kYmDefaultClock;
}
