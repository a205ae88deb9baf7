/*
 * Collects the parser's literals and matches and writes them out as Huffman-coded blocks.
 * emit_symbol packs each symbol into symbol_buffer and counts it; once the buffer is nearly full,
 * flush_block builds the codes from those counts, writes their lengths and replays the buffer
 * through write_symbols. All output passes through put_bits, which carries a partly filled byte
 * from one block into the next. small_len and small_code serve the pre-tree first and the position
 * code second, so the literal/length lengths must be written before the position code is built.
 */
#include "encoder_internal.h"

#include <bit>

namespace {

// Position symbol of an offset: its bit length (0 for 0, 1 for 1, 2 for 2..3, ..., 13).
int position_symbol(uint16_t offset) {
    return std::bit_width(offset);
}

int used_litlen_count(const LzhEncoderState& e) {
    // Zero lengths after the last used symbol are not sent: if symbol 122 is the highest in use, n
    // is 123.
    int n = kLitLenSymbols;
    while (n > 0 && e.litlen_len[n - 1] == 0)
        --n;
    return n;
}

void put_code(LzhEncoderState& e, const uint8_t* len, const uint16_t* code, int symbol) {
    // A code with a single symbol has length 0 and code word 0, so this writes no bits; the block
    // header has already named that symbol.
    put_bits(e, len[symbol], code[symbol]);
}

// Visits the literal/length lengths as the pre-tree sees them: each non-zero length, and each
// run of zero lengths taken as long as it lasts.
template <typename OnLength, typename OnZeroRun>
void walk_litlen_lengths(const LzhEncoderState& e, int n, OnLength on_length,
                         OnZeroRun on_zero_run) {
    int i = 0;
    while (i < n) {
        const int k = e.litlen_len[i++];
        if (k != 0) {
            on_length(k);
            continue;
        }
        int run = 1;
        while (i < n && e.litlen_len[i] == 0) {
            ++i;
            ++run;
        }
        on_zero_run(run);
    }
}

// Must pick pre-tree symbols exactly as write_litlen_lengths does: one written there but not
// counted here would have no code word.
void count_pretree_frequencies(LzhEncoderState& e) {
    for (int i = 0; i < kPretreeSymbols; ++i)
        e.pretree_freq[i] = 0;
    uint16_t* f = e.pretree_freq;
    // Symbols 0 to 2 stand for zero runs, so lengths 1..16 become symbols 3..18.
    walk_litlen_lengths(
        e, used_litlen_count(e), [f](int k) { ++f[k + 2]; },
        [f](int run) {
            if (run <= 2) {
                f[0] = static_cast<uint16_t>(f[0] + run);
            } else if (run <= 18) {
                ++f[1];
            } else if (run == 19) {
                ++f[0];
                ++f[1];
            } else {
                ++f[2];
            }
        });
}

void write_litlen_lengths(LzhEncoderState& e) {
    const int n = used_litlen_count(e);
    put_bits(e, 9, static_cast<uint32_t>(n));
    walk_litlen_lengths(
        e, n, [&e](int k) { put_code(e, e.small_len, e.small_code, k + 2); },
        [&e](int run) {
            if (run <= 2) {
                for (int r = 0; r < run; ++r)
                    put_code(e, e.small_len, e.small_code, 0);
            } else if (run <= 18) {
                put_code(e, e.small_len, e.small_code, 1);
                put_bits(e, 4, static_cast<uint32_t>(run - 3));
            } else if (run == 19) {
                // 19 zeros fit neither counted form, as 4 bits reach 18 and 9 bits start at 20.
                // They go out as one single zero and a run of 18 (15 + 3).
                put_code(e, e.small_len, e.small_code, 0);
                put_code(e, e.small_len, e.small_code, 1);
                put_bits(e, 4, 15);
            } else {
                put_code(e, e.small_len, e.small_code, 2);
                put_bits(e, 9, static_cast<uint32_t>(run - 20));
            }
        });
}

// Small-length form of the pre-tree (count width 5, zero skip after symbol 2) or of the
// position code (count width 4, no skip).
void write_small_lengths(LzhEncoderState& e, int symbols, int count_width, bool skip) {
    int n = symbols;
    while (n > 0 && e.small_len[n - 1] == 0)
        --n;
    put_bits(e, count_width, static_cast<uint32_t>(n));
    int i = 0;
    while (i < n) {
        const int k = e.small_len[i++];
        if (k <= 6) {
            put_bits(e, 3, static_cast<uint32_t>(k));
        } else {
            // For example, k = 7 gives the 4 bits 1110 and k = 8 the 5 bits 11110.
            put_bits(e, k - 3, (1u << (k - 3)) - 2); // k - 4 one bits and a 0 bit
        }
        if (skip && i == 3) {
            // Two bits tell how many of symbols 3 to 5 are skipped as unused. With n = 3 all of
            // them are zero, so i reaches 6, 3 is written and the loop ends.
            while (i < 6 && e.small_len[i] == 0)
                ++i;
            put_bits(e, 2, static_cast<uint32_t>(i - 3));
        }
    }
}

void write_symbols(LzhEncoderState& e, int symbol_count) {
    const uint8_t* buf = e.symbol_buffer;
    int index = 0;
    unsigned flags = 0;
    for (int s = 0; s < symbol_count; ++s) {
        // Flag bytes sit in front of each group of 8 symbols, so the buffer must begin with one.
        if (s % 8 == 0) {
            flags = buf[index++];
        } else {
            flags <<= 1;
        }
        if (flags & 0x80) {
            const int length_code = buf[index];
            const auto offset = static_cast<uint16_t>((buf[index + 1] << 8) | buf[index + 2]);
            index += 3;
            // The buffer keeps only the low byte of a match's symbol; its flag bit stands for the
            // missing 256.
            put_code(e, e.litlen_len, e.litlen_code, 256 + length_code);
            const int j = position_symbol(offset);
            put_code(e, e.small_len, e.small_code, j);
            // The position symbol implies the top bit, so only the bits below it follow: offset 5
            // has j = 3 and sends 01. The mask matters because put_bits does not clear higher bits
            // itself.
            if (j > 1) put_bits(e, j - 1, offset & ((1u << (j - 1)) - 1));
        } else {
            put_code(e, e.litlen_len, e.litlen_code, buf[index++]);
        }
    }
}

} // namespace

void put_bits(LzhEncoderState& e, int n, uint32_t x) {
    // Strictly less, so a byte that becomes full is sent at once and free_bits never drops to 0.
    if (n < e.free_bits) {
        e.free_bits -= n;
        e.pending |= x << e.free_bits;
        return;
    }
    // n becomes the count of bits that did not fit. With 3 free bits and n = 12, the top 3
    // complete the first byte, the next 8 form a second, and 1 bit stays pending with free_bits =
    // 7.
    n -= e.free_bits;
    e.sink.put(e.sink.context, static_cast<uint8_t>(e.pending | (x >> n)));
    if (n < 8) {
        e.free_bits = 8 - n;
    } else {
        e.sink.put(e.sink.context, static_cast<uint8_t>(x >> (n - 8)));
        e.free_bits = 16 - n;
    }
    // Only the low 8 bits of pending ever reach the output.
    e.pending = (x << e.free_bits) & 0xFF;
}

void emit_symbol(LzhEncoderState& e, int c, uint16_t p) {
    if (e.observer != nullptr) e.observer->symbol(e.observer->context, c, p);
    e.flag_mask = static_cast<uint8_t>(e.flag_mask >> 1);
    if (e.flag_mask == 0) {
        e.flag_mask = 0x80;
        // Tested only between groups, so a flush never splits one, and the symbol in hand is
        // counted for the new block.
        if (e.write_index >= kSymbolBufferLimit) {
            flush_block(e);
            e.write_index = 0;
        }
        e.flag_index = e.write_index;
        e.symbol_buffer[e.write_index++] = 0;
    }
    e.symbol_buffer[e.write_index++] = static_cast<uint8_t>(c);
    ++e.litlen_freq[c];
    if (c >= 256) {
        e.symbol_buffer[e.flag_index] |= e.flag_mask;
        e.symbol_buffer[e.write_index++] = static_cast<uint8_t>(p >> 8);
        e.symbol_buffer[e.write_index++] = static_cast<uint8_t>(p);
        ++e.position_freq[position_symbol(p)];
    }
}

void flush_block(LzhEncoderState& e) {
    const uint16_t root =
        build_huffman_code(e.huffman, kLitLenSymbols, e.litlen_freq, e.litlen_len, e.litlen_code);
    // Holds in both cases: an inner root carries the total, and a sole symbol its own count.
    const uint16_t symbol_count = e.litlen_freq[root];
    put_bits(e, 16, symbol_count);
    if (root >= kLitLenSymbols) {
        count_pretree_frequencies(e);
        const uint16_t root2 = build_huffman_code(e.huffman, kPretreeSymbols, e.pretree_freq,
                                                  e.small_len, e.small_code);
        if (root2 >= kPretreeSymbols) {
            write_small_lengths(e, kPretreeSymbols, 5, true);
        } else {
            put_bits(e, 5, 0);
            put_bits(e, 5, root2);
        }
        write_litlen_lengths(e);
    } else {
        // Only one symbol is in use: an empty pre-tree and a length count of 0 precede the symbol
        // itself.
        put_bits(e, 5, 0);
        put_bits(e, 5, 0);
        put_bits(e, 9, 0);
        put_bits(e, 9, root);
    }
    const uint16_t root3 =
        build_huffman_code(e.huffman, kPositionSymbols, e.position_freq, e.small_len, e.small_code);
    if (root3 >= kPositionSymbols) {
        write_small_lengths(e, kPositionSymbols, 4, false);
    } else {
        put_bits(e, 4, 0);
        put_bits(e, 4, root3);
    }
    write_symbols(e, symbol_count);
    // Only the symbols' entries need clearing, since a build sets each inner node's frequency
    // before reading it.
    for (int i = 0; i < kLitLenSymbols; ++i)
        e.litlen_freq[i] = 0;
    for (int i = 0; i < kPositionSymbols; ++i)
        e.position_freq[i] = 0;
}
