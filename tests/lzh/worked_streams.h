// Worked LZH streams: small inputs and the exact streams they encode as. The decoder tests
// unpack each stream; the encoder tests write each input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WorkedStream {
    const char* name;
    std::vector<uint8_t> input;
    std::vector<uint8_t> stream;
};

inline std::vector<uint8_t> WorkedText(const std::string& text) {
    return {text.begin(), text.end()};
}

// The digits 0 to 9 over and over, size bytes.
inline std::vector<uint8_t> DigitCycle(size_t size) {
    std::vector<uint8_t> digits(size);
    for (size_t i = 0; i < size; ++i)
        digits[i] = static_cast<uint8_t>('0' + i % 10);
    return digits;
}

// Ten literals, then matches of 256 at offset 9 through the first text slide (16384), the
// last one cut where the input ends; the 0x88 bytes are those matches, 4 bits each.
inline std::vector<uint8_t> DigitCycleStream(uint8_t count, uint8_t b11, uint8_t b12,
                                             std::vector<uint8_t> tail) {
    std::vector<uint8_t> s = {0x00, count, 0x40, 0x8C, 0x80, 0x23, 0xFE, 0xC1, 0xC2, 0x54, 0x9B,
                              b11,  b12,   0xF0, 0x4D, 0x6E, 0x39, 0x35, 0x7D, 0xCF, 0x08};
    s.insert(s.end(), tail.begin(), tail.end());
    return s;
}

inline std::vector<uint8_t> Repeated(size_t n, uint8_t byte, std::vector<uint8_t> tail) {
    std::vector<uint8_t> s(n, byte);
    s.insert(s.end(), tail.begin(), tail.end());
    return s;
}

inline const std::vector<WorkedStream> kWorkedStreams = {
    // One block of 3 literals; pre-tree lengths 0 0 2 2 1; 97 zero lengths via pre-tree symbol 2.
    {"abc", {0x61, 0x62, 0x63}, {0x00, 0x03, 0x28, 0x08, 0x44, 0xC9, 0x13, 0x58, 0x02, 0x60}},
    // Two literals and a match of 6 at position symbol 1 (offset 1, distance 2, no extra bits).
    {"abababab",
     {0x61, 0x62, 0x61, 0x62, 0x61, 0x62, 0x61, 0x62},
     {0x00, 0x03, 0x28, 0x04, 0x4A, 0x08, 0x26, 0xF1, 0x19, 0x80, 0xCC}},
    // A literal and a match of 3 at offset 0 (distance 1).
    {"aaaa",
     {0x61, 0x61, 0x61, 0x61},
     {0x00, 0x02, 0x20, 0x04, 0x30, 0x11, 0x36, 0x45, 0x40, 0x10}},
    // All three codes in the one-symbol form; the literal itself takes no bits.
    {"a", {0x61}, {0x00, 0x01, 0x00, 0x00, 0x06, 0x10, 0x00}},
    // One block of 0 symbols, all codes one-symbol with symbol 0.
    {"empty", {}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    // Lazy choice: ten literals (the second a too, as bcde is longer) and a match of 4 at
    // offset 5: 11 symbols.
    {"lazy_match",
     WorkedText("abcZbcdeWabcde"),
     {0x00, 0x0B, 0x3B, 0x8D, 0x85, 0xC0, 0xA9, 0x0F, 0x49, 0xB8, 0xDE, 0x2A, 0x1C, 0x06, 0x87,
      0xE3, 0x97, 0x96, 0x40}},
    // Longer beats nearer: xabcd, a match of 3 at offset 3, Y, a match of 4 at offset 7.
    {"longer_beats_nearer",
     WorkedText("xabcdabcYabcd"),
     {0x00, 0x08, 0x33, 0x6A, 0x30, 0x28, 0x8A, 0xE8, 0x1B, 0xFA, 0x39, 0x88, 0x01, 0x34, 0xA7,
      0x32, 0x3F}},
    // Both later abc are matches of 3 at offset 3.
    {"repeated_abc",
     WorkedText("abcXabcYabcZ"),
     {0x00, 0x08, 0x30, 0x69, 0x66, 0x03, 0x11, 0x06, 0x31, 0x22, 0x38, 0x15, 0xDD, 0x16, 0x60}},
    // Ten literals, a match of 256 and one of 34, both at offset 9: 12 symbols.
    {"digit_run_300", DigitCycle(300), {0x00, 0x0C, 0x38, 0x0A, 0x47, 0xFD, 0x07,
                                        0x0D, 0xF8, 0x9A, 0x29, 0x92, 0x04, 0x89,
                                        0x14, 0x53, 0xBC, 0xDF, 0x3C, 0x40}},
    // Around the first text slide and the end of the first look-ahead: 74 or 75 symbols.
    {"digits_16384", DigitCycle(16384),
     DigitCycleStream(0x4A, 0x4A, 0xE6, Repeated(30, 0x88, {0x8F, 0xC8}))},
    {"digits_16385", DigitCycle(16385),
     DigitCycleStream(0x4A, 0x4C, 0xE5, Repeated(30, 0x88, {0x8F, 0xC8}))},
    {"digits_16639", DigitCycle(16639),
     DigitCycleStream(0x4B, 0x48, 0xE7, Repeated(31, 0x88, {0xFC, 0x80}))},
    {"digits_16640", DigitCycle(16640),
     DigitCycleStream(0x4B, 0x4A, 0xE6, Repeated(31, 0x88, {0xFC, 0x80}))},
};
