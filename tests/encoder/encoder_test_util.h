// Helpers of the encoder tests: symbols as the parser emits them, and test inputs.
#pragma once

#include "tarnok/encoder_internal.h"

#include <cstdint>
#include <string>
#include <vector>

// One parsed step of the input. Adding up the lengths gives the input position of each symbol,
// which the tests rely on.
struct Symbol {
    int length; // 1: literal, 3..256: match
    int value;  // literal byte, or match offset (distance - 1)
    bool operator==(const Symbol&) const = default;
};

// The cast keeps bytes above 127 positive where char is signed, so they equal the values the
// observer reports.
inline Symbol lit(char c) {
    return {1, static_cast<uint8_t>(c)};
}
// Takes the offset, not the distance: match(3, 3) copies from four bytes back, and match(256, 0)
// repeats the previous byte.
inline Symbol match(int length, int offset) {
    return {length, offset};
}
inline std::vector<Symbol> literals(const std::string& text) {
    std::vector<Symbol> out;
    for (char c : text)
        out.push_back(lit(c));
    return out;
}

inline std::vector<uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// The symbols the encoder emits for input, in order.
inline std::vector<Symbol> parse_symbols(const std::vector<uint8_t>& input) {
    // Read cursor over input, handed to the source callback through its untyped context pointer.
    struct Memory {
        const std::vector<uint8_t>* data;
        size_t pos;
    } memory{&input, 0};
    std::vector<Symbol> symbols;
    const LzhByteSource source{&memory, [](void* c, uint8_t* dest, uint32_t max) -> uint32_t {
                                   auto* m = static_cast<Memory*>(c);
                                   uint32_t n = 0;
                                   // Delivers less than max only when the input runs out, and 0
                                   // from then on.
                                   while (n < max && m->pos < m->data->size())
                                       dest[n++] = (*m->data)[m->pos++];
                                   return n;
                               }};
    // The packed bytes are dropped, as only the observed symbols matter here.
    const LzhByteSink sink{nullptr, [](void*, uint8_t) {}};
    // Codes below 256 are literal bytes, and p is ignored for them. Higher codes carry the match
    // length plus 253: 256 means length 3, 509 means length 256.
    const LzhSymbolObserver observer{&symbols, [](void* c, int s, uint16_t p) {
                                         auto* out = static_cast<std::vector<Symbol>*>(c);
                                         if (s < 256)
                                             out->push_back({1, s});
                                         else
                                             out->push_back({s - 253, p});
                                     }};
    lzh_encode_observed(source, sink, nullptr, &observer);
    return symbols;
}

// Deterministic pseudo-random bytes (xorshift), the same on every run.
inline std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> out(n);
    // Xorshift never leaves the state zero, so the lowest bit is forced on. Seeds 8 and 9
    // therefore give the same bytes.
    uint32_t x = seed | 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

// Text of words drawn from a small vocabulary.
inline std::vector<uint8_t> text_bytes(size_t n) {
    static const char* words[] = {
        "the ",  "chip ",  "plays ",     "tone ",  "noise ",  "and ", "an ",    "envelope ",
        "over ", "three ", "channels, ", "while ", "frames ", "of ",  "music ", "pass.\n"};
    std::vector<uint8_t> out;
    uint32_t x = 12345;
    while (out.size() < n) {
        x = x * 1103515245u + 12345u;
        // The word is picked from higher bits because the lowest four bits of this generator
        // repeat every 16 steps. Changing the words or the constants changes the streams whose
        // hashes EncoderGolden records.
        const std::string w = words[(x >> 16) % 16];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(n);
    return out;
}

// Register-major music data: F frames of a synthetic tune, register 0's frames first.
inline std::vector<uint8_t> music_bytes(size_t frames) {
    // Frame f of register r lies at r * frames + f, so the frame count shapes the whole layout:
    // with 1220 frames, register 1 starts at byte 1220.
    std::vector<uint8_t> out(14 * frames);
    static const uint8_t scale[8] = {0xEF, 0xD5, 0xBE, 0xB3, 0x9F, 0x8E, 0x7E, 0x77};
    for (size_t f = 0; f < frames; ++f) {
        const size_t beat = f / 6;
        // A beat lasts six frames. Some registers stay constant and give long runs, others repeat
        // in cycles: register 8 falls from 15 to 10 in each beat, and register 13 is 8 once every
        // 192 frames and 255 otherwise.
        const uint8_t regs[14] = {scale[beat % 8],
                                  0,
                                  scale[(beat / 2 + 3) % 8],
                                  1,
                                  static_cast<uint8_t>(scale[(beat / 4) % 8] >> 1),
                                  2,
                                  static_cast<uint8_t>(beat % 16 == 0 ? 3 : 0x1F),
                                  0x38,
                                  static_cast<uint8_t>(15 - f % 6),
                                  static_cast<uint8_t>(12 - (f % 12) / 2),
                                  static_cast<uint8_t>(beat % 4 == 0 ? 16 : 10),
                                  0x40,
                                  0,
                                  static_cast<uint8_t>(beat % 32 == 0 && f % 6 == 0 ? 8 : 255)};
        for (size_t r = 0; r < 14; ++r)
            out[r * frames + f] = regs[r];
    }
    return out;
}
