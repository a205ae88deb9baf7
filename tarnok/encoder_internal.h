// The encoder's state and its block writer, shared by encoder.cpp and encoder_block.cpp.
#pragma once

#include "encoder.h"
#include "huffman_code.h"
#include "match_tree.h"

#include <cstdint>

inline constexpr int kSymbolBufferSize = 16384;
// A new group of 8 symbols begun below this index still fits (8 matches take 25 bytes).
inline constexpr int kSymbolBufferLimit = 16360;
inline constexpr int kLitLenSymbols = 510;
inline constexpr int kPositionSymbols = 14;
inline constexpr int kPretreeSymbols = 19;

// Sees every symbol as the parser emits it: c below 256 a literal, else a match of c - 253
// bytes at offset p (distance p + 1). For tests of the parsing.
struct LzhSymbolObserver {
    void* context = nullptr;
    void (*symbol)(void* context, int c, uint16_t p) = nullptr;
};

struct LzhEncoderState {
    MatchTree tree;
    uint8_t* symbol_buffer = nullptr; // kSymbolBufferSize bytes: flag bytes and symbols
    int write_index = 0;
    int flag_index = 0;
    uint8_t flag_mask = 0;
    int16_t remaining = 0; // bytes read from cur onwards

    uint16_t litlen_freq[2 * kLitLenSymbols - 1] = {};
    uint16_t position_freq[2 * kPositionSymbols - 1] = {};
    uint16_t pretree_freq[2 * kPretreeSymbols - 1] = {};
    uint8_t litlen_len[kLitLenSymbols] = {};
    uint16_t litlen_code[kLitLenSymbols] = {};
    uint8_t small_len[kPretreeSymbols] = {}; // the pre-tree's, then the position code's
    uint16_t small_code[kPretreeSymbols] = {};
    HuffmanWork huffman = {};

    int free_bits = 8; // 1..8 bits still free in pending
    uint32_t pending = 0;
    LzhByteSink sink;
    const LzhSymbolObserver* observer = nullptr;
};

// lzh_encode with an observer of the emitted symbols (nullptr: none).
LzhEncodeStatus lzh_encode_observed(const LzhByteSource& source, const LzhByteSink& sink,
                                    const LzhAllocator* allocator,
                                    const LzhSymbolObserver* observer);

// Writes the low n bits of x (n 0..16), most significant first.
void put_bits(LzhEncoderState& e, int n, uint32_t x);

// Stores a literal (c below 256) or a match (c = length + 253, p = offset 0..8191) in the
// symbol buffer, flushing a full buffer as a block first.
void emit_symbol(LzhEncoderState& e, int c, uint16_t p);

// Writes the buffered symbols as one block with its three codes; clears the frequencies.
void flush_block(LzhEncoderState& e);
