// Canonical Huffman lookup tables: code words up to table_bits long fill table entries
// directly; longer ones hang below a table entry as a small binary tree.
#include "lzh/lzh_decoder.h"

#include <algorithm>

bool lzh_build_table(LzhDecoder& d, uint32_t alphabet, const uint8_t* lengths, uint32_t table_bits,
                     uint16_t* table) {
    const uint32_t table_size = 1u << table_bits;
    uint32_t count[LZH_MAX_CODE_LENGTH + 1] = {};
    for (uint32_t s = 0; s < alphabet; ++s) {
        if (lengths[s] > LZH_MAX_CODE_LENGTH) return false;
        ++count[lengths[s]];
    }

    // First code word of each length, left-aligned to 16 bits. Summed in 32 bits so that an
    // over-full code cannot wrap round to look complete.
    uint32_t start[LZH_MAX_CODE_LENGTH + 2] = {};
    for (uint32_t len = 1; len <= LZH_MAX_CODE_LENGTH; ++len) {
        start[len + 1] = start[len] + (count[len] << (LZH_MAX_CODE_LENGTH - len));
    }
    // Exactly full. A code with no used symbol is empty rather than full and is refused too:
    // read with it, every symbol would come out as 0 without taking a bit.
    if (start[LZH_MAX_CODE_LENGTH + 1] != 1u << LZH_MAX_CODE_LENGTH) return false;

    const uint32_t shift = LZH_MAX_CODE_LENGTH - table_bits;
    uint32_t weight[LZH_MAX_CODE_LENGTH + 1] = {};
    for (uint32_t len = 1; len <= table_bits; ++len) {
        start[len] >>= shift;
        weight[len] = 1u << (table_bits - len);
    }
    for (uint32_t len = table_bits + 1; len <= LZH_MAX_CODE_LENGTH; ++len) {
        weight[len] = 1u << (LZH_MAX_CODE_LENGTH - len);
    }

    // Entries past the short code words will hold tree roots; 0 means no node yet.
    const uint32_t first_root = start[table_bits + 1] >> shift;
    std::fill(table + std::min(first_root, table_size), table + table_size, uint16_t{0});

    uint32_t next_node = alphabet;
    const uint32_t branch_bit = 1u << (LZH_MAX_CODE_LENGTH - 1 - table_bits);
    for (uint32_t s = 0; s < alphabet; ++s) {
        const uint32_t len = lengths[s];
        if (len == 0) continue;
        const uint32_t end = start[len] + weight[len];
        if (len <= table_bits) {
            std::fill(table + start[len], table + end, static_cast<uint16_t>(s));
        } else {
            uint32_t k = start[len];
            uint16_t* slot = &table[k >> shift];
            for (uint32_t step = len - table_bits; step > 0; --step) {
                if (*slot == 0) {
                    // A complete code needs fewer than alphabet nodes; the test only guards.
                    if (next_node >= LZH_TREE_NODES) return false;
                    d.tree_left[next_node] = 0;
                    d.tree_right[next_node] = 0;
                    *slot = static_cast<uint16_t>(next_node++);
                }
                slot = (k & branch_bit) ? &d.tree_right[*slot] : &d.tree_left[*slot];
                k <<= 1;
            }
            *slot = static_cast<uint16_t>(s);
        }
        start[len] = end;
    }
    return true;
}
