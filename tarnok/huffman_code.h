// Huffman codes for the encoder's blocks: built with a heap, limited to 16-bit code words
// and assigned canonically (first code word of each length, symbols in increasing order).
#pragma once

#include <cstdint>

inline constexpr int kMaxHuffmanSymbols = 510;
inline constexpr int kMaxHuffmanNodes = 2 * kMaxHuffmanSymbols - 1; // symbols and inner nodes
inline constexpr int kMaxCodeLength = 16;

// Work tables of one code build; reused for every code of every block.
struct HuffmanWork {
    uint16_t left[kMaxHuffmanNodes];
    uint16_t right[kMaxHuffmanNodes];
    uint16_t heap[kMaxHuffmanSymbols + 1]; // used from index 1
    uint16_t count[kMaxCodeLength + 1];    // symbols per code length 0..16
    uint16_t order[kMaxHuffmanSymbols];    // symbols in the order they left the heap
    int heap_size;
    int order_size;
    int symbols;
};

// Builds the code of symbols 0..n-1 (n at most 510) from freq, which must have room for
// 2n-1 entries (the inner nodes' frequencies are stored after the symbols'). Fills len (0 =
// unused, else 1..16) and code. Returns the root: a value of n or more is an inner node whose
// frequency is the total; below n it is the only used symbol (or 0 when none is used), with
// every length 0 and code word 0.
uint16_t build_huffman_code(HuffmanWork& work, int n, uint16_t* freq, uint8_t* len, uint16_t* code);
