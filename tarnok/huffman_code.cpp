#include "huffman_code.h"

namespace {

// Sift heap entry i down. On equal frequencies the left child is preferred and the sifted
// entry stays above its children; the stream bytes depend on exactly this order.
void sift_down(HuffmanWork& w, const uint16_t* freq, int i) {
    const uint16_t e = w.heap[i];
    while (2 * i <= w.heap_size) {
        int j = 2 * i;
        if (j < w.heap_size && freq[w.heap[j]] > freq[w.heap[j + 1]]) ++j;
        if (freq[e] <= freq[w.heap[j]]) break;
        w.heap[i] = w.heap[j];
        i = j;
    }
    w.heap[i] = e;
}

void count_leaf_depths(HuffmanWork& w, uint16_t node, int depth) {
    if (node < w.symbols) {
        ++w.count[depth < kMaxCodeLength ? depth : kMaxCodeLength];
        return;
    }
    count_leaf_depths(w, w.left[node], depth + 1);
    count_leaf_depths(w, w.right[node], depth + 1);
}

// Clamps the tree's leaves to depth 16, then flattens it one code-space unit at a time until
// the lengths make a complete code; the least frequent symbols get the longest code words.
void limit_code_lengths(HuffmanWork& w, uint16_t root, uint8_t* len) {
    for (uint16_t& c : w.count)
        c = 0;
    count_leaf_depths(w, root, 0);
    uint16_t total = 0; // modulo 65536: 0 for a complete code
    for (int l = 1; l <= kMaxCodeLength; ++l)
        total = static_cast<uint16_t>(total + (w.count[l] << (kMaxCodeLength - l)));
    while (total != 0) {
        --w.count[kMaxCodeLength];
        for (int l = kMaxCodeLength - 1; l >= 1; --l) {
            if (w.count[l] != 0) {
                --w.count[l];
                w.count[l + 1] = static_cast<uint16_t>(w.count[l + 1] + 2);
                break;
            }
        }
        --total;
    }
    int next = 0;
    for (int l = kMaxCodeLength; l >= 1; --l)
        for (int k = w.count[l]; k > 0; --k)
            len[w.order[next++]] = static_cast<uint8_t>(l);
}

void assign_codes(const HuffmanWork& w, const uint8_t* len, uint16_t* code) {
    uint16_t first[kMaxCodeLength + 2];
    first[1] = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l)
        first[l + 1] = static_cast<uint16_t>((first[l] + w.count[l]) * 2);
    for (int i = 0; i < w.symbols; ++i)
        if (len[i] != 0) code[i] = first[len[i]]++;
}

} // namespace

uint16_t build_huffman_code(HuffmanWork& w, int n, uint16_t* freq, uint8_t* len, uint16_t* code) {
    w.symbols = n;
    w.heap_size = 0;
    w.heap[1] = 0;
    for (int i = 0; i < n; ++i) {
        len[i] = 0;
        if (freq[i] != 0) w.heap[++w.heap_size] = static_cast<uint16_t>(i);
    }
    if (w.heap_size < 2) {
        code[w.heap[1]] = 0;
        return w.heap[1];
    }
    for (int i = w.heap_size / 2; i >= 1; --i)
        sift_down(w, freq, i);
    w.order_size = 0;
    uint16_t next_id = static_cast<uint16_t>(n);
    uint16_t k = 0;
    do {
        const uint16_t i = w.heap[1];
        if (i < n) w.order[w.order_size++] = i;
        w.heap[1] = w.heap[w.heap_size--];
        sift_down(w, freq, 1);
        const uint16_t j = w.heap[1];
        if (j < n) w.order[w.order_size++] = j;
        k = next_id++;
        freq[k] = static_cast<uint16_t>(freq[i] + freq[j]);
        w.heap[1] = k;
        sift_down(w, freq, 1);
        w.left[k] = i;
        w.right[k] = j;
    } while (w.heap_size > 1);
    limit_code_lengths(w, k, len);
    assign_codes(w, len, code);
    return k;
}
