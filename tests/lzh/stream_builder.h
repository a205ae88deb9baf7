// Test helper: writes LZH blocks from chosen code lengths and a list of symbols, and computes
// what they must decode to, so that decoder tests do not depend on the encoder.
#pragma once

#include <cstdint>
#include <vector>

class BitWriter {
  public:
    // Appends the low n bits of value, most significant first.
    void Put(uint32_t n, uint32_t value) {
        for (uint32_t i = n; i > 0; --i) {
            if (bits_ % 8 == 0) bytes_.push_back(0);
            if ((value >> (i - 1)) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
            ++bits_;
        }
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
    uint32_t bits_ = 0;
};

// One symbol of a block: a literal (symbol below 256) or a match of symbol - 253 bytes.
struct Token {
    uint16_t symbol;
    uint16_t offset; // matches only: 0 to 8191 (distance offset + 1)
};

// Canonical code words for the given lengths.
inline std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
    uint32_t count[18] = {};
    for (uint8_t len : lengths)
        ++count[len];
    uint32_t next[18] = {};
    for (uint32_t len = 1; len < 17; ++len)
        next[len + 1] = (next[len] + count[len]) << 1;
    std::vector<uint32_t> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s) {
        if (lengths[s] != 0) codes[s] = next[lengths[s]]++;
    }
    return codes;
}

// Lengths of a complete code over all 510 literal/length symbols: 0 and 1 of length 8, the
// rest 9.
inline std::vector<uint8_t> WideLitlenLengths() {
    std::vector<uint8_t> lengths(510, 9);
    lengths[0] = lengths[1] = 8;
    return lengths;
}
// Lengths of a complete code over all 14 position symbols.
inline std::vector<uint8_t> WidePositionLengths() {
    std::vector<uint8_t> lengths(14, 4);
    lengths[0] = lengths[1] = 3;
    return lengths;
}

inline uint32_t PositionSymbol(uint32_t offset) {
    uint32_t j = 0;
    while ((offset >> j) != 0)
        ++j;
    return j;
}

// Small-length form with all lengths sent (count = alphabet), optional zero skip after 2.
inline void PutSmallLengths(BitWriter& w, const std::vector<uint8_t>& lengths, uint32_t width,
                            bool skip) {
    w.Put(width, static_cast<uint32_t>(lengths.size()));
    for (size_t i = 0; i < lengths.size(); ++i) {
        const uint32_t len = lengths[i];
        if (len < 7) {
            w.Put(3, len);
        } else {
            w.Put(len - 3, (1u << (len - 3)) - 2);
        }
        if (skip && i == 2) w.Put(2, 0);
    }
}

// A complete pre-tree over symbols 0 and 3 to 18, the ones PutBlock sends lengths with.
inline std::vector<uint8_t> FlatPretreeLengths() {
    std::vector<uint8_t> pretree(19, 4);
    pretree[1] = pretree[2] = 0;
    pretree[17] = pretree[18] = 5;
    return pretree;
}

// A block whose literal/length and position codes have the given lengths (each complete),
// sent with a pre-tree (lengths over 19 symbols, complete) that codes every length on its own:
// symbol 0 for a zero, symbol length + 2 for the others.
inline void PutBlock(BitWriter& w, const std::vector<uint8_t>& litlen,
                     const std::vector<uint8_t>& position, const std::vector<Token>& tokens,
                     const std::vector<uint8_t>& pretree = FlatPretreeLengths()) {
    w.Put(16, static_cast<uint32_t>(tokens.size()));
    PutSmallLengths(w, pretree, 5, true);
    const auto precodes = CanonicalCodes(pretree);
    w.Put(9, static_cast<uint32_t>(litlen.size()));
    for (uint8_t len : litlen) {
        const uint32_t p = len == 0 ? 0 : len + 2u;
        w.Put(pretree[p], precodes[p]);
    }
    PutSmallLengths(w, position, 4, false);
    const auto codes = CanonicalCodes(litlen);
    const auto poscodes = CanonicalCodes(position);
    for (const Token& t : tokens) {
        w.Put(litlen[t.symbol], codes[t.symbol]);
        if (t.symbol < 256) continue;
        const uint32_t j = PositionSymbol(t.offset);
        w.Put(position[j], poscodes[j]);
        if (j > 1) w.Put(j - 1, t.offset - (1u << (j - 1)));
    }
}

// What tokens decode to after the bytes already in out (the window starts as zeros).
inline void ApplyTokens(std::vector<uint8_t>& out, const std::vector<Token>& tokens) {
    for (const Token& t : tokens) {
        if (t.symbol < 256) {
            out.push_back(static_cast<uint8_t>(t.symbol));
            continue;
        }
        for (uint32_t i = 0; i < t.symbol - 253u; ++i) {
            const size_t distance = t.offset + 1u;
            out.push_back(out.size() >= distance ? out[out.size() - distance] : 0);
        }
    }
}

// Pseudo-random tokens, about one match in three, lengths and offsets over their full ranges.
inline std::vector<Token> RandomTokens(uint32_t count, uint32_t seed) {
    std::vector<Token> tokens;
    uint32_t x = seed;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    for (uint32_t i = 0; i < count; ++i) {
        if (next() % 3 != 0) {
            tokens.push_back({static_cast<uint16_t>(next() % 256), 0});
        } else {
            const uint32_t bits = next() % 14; // spread offsets over every position symbol
            const uint32_t offset =
                bits == 0 ? 0 : (next() & ((1u << bits) - 1)) | (1u << (bits - 1));
            tokens.push_back(
                {static_cast<uint16_t>(256 + next() % 254), static_cast<uint16_t>(offset)});
        }
    }
    return tokens;
}
