// MatchTree: a search tree over the last 8191 text positions of the encoder's sliding text,
// finding the longest earlier match of the text at the current position (3 to 256 bytes).
#pragma once

#include <cstdint>

// Ids are 16-bit: 0 = none, 1..8191 branch nodes, 8192..8447 roots (8192 + first byte),
// 8192..16383 leaves (id = text position); bucket ids 16384 and up name the heads of the child
// lists. A root uses only the node fields of its entry and a leaf only the link fields, so
// the two share entries without colliding.
inline constexpr int kTextBufferSize = 16640; // two 8 KiB windows and 256 bytes of look-ahead
inline constexpr int kEntryCount = 16384;     // branch nodes, roots and leaves
inline constexpr int kBucketBits = 15;
inline constexpr int kBucketCount = 1 << kBucketBits;
inline constexpr uint16_t kRootBase = 8192;
inline constexpr uint16_t kBucketBase = 16384;
inline constexpr uint16_t kPendingFlag = 0x8000;

// Everything the search touches of one id, side by side: a step through the tree then reads
// one cache line instead of one per field.
struct TreeEntry {
    uint16_t parent;   // node or leaf: its parent; 0 for a leaf that is not in the tree
    uint16_t prev;     // node or leaf: previous entry of its child list, or its bucket id
    uint16_t next;     // next entry of the child list; the free list; for a replaced leaf,
                       // the newer leaf
    uint16_t position; // node or root: a text position below it, bit 15 pending
    uint8_t depth;     // node or root: length of the string it stands for
    // node or root: its children; 256 wrap to 0, harmless since only "one child left after a
    // removal" is ever tested
    uint8_t children;
};

// The tree's blocks and cursor. The blocks belong to the encoder, which obtains them.
struct MatchTree {
    uint8_t* text_buffer = nullptr;   // kTextBufferSize bytes
    TreeEntry* entries = nullptr;     // kEntryCount
    uint16_t* bucket_heads = nullptr; // kBucketCount: first entry of each child list
    uint16_t cur = 0;                 // 8192..16383: text_buffer[cur] is the current byte
    int16_t match_len = 0;            // longest match found by the last tree_insert
    uint16_t match_pos = 0;           // its text index (below cur)
    uint16_t free_head = 0;           // first free branch node
    uint8_t* events = nullptr;        // kRootBase: for the _noting calls only
};

// What first happened to a branch node, as the _noting calls record it in events (0: nothing).
// Settled: a search passed through it (which clears its pending flag) or it was removed. Split
// above: a new node was put between it and its parent.
inline constexpr uint8_t kNodeSettled = 1;
inline constexpr uint8_t kNodeSplitAbove = 2;

// Sets up an empty tree: roots of depth 1, no leaf in the tree, free list 1..8191, empty
// buckets. Leaves text_buffer as it is.
void tree_init(MatchTree& tree);

// Adds position cur; leaves in match_len the longest match among the positions in the tree
// (at most 256; 1 or 2 mean no usable match) and in match_pos where it starts. Among equally
// long matches match_pos is the position recorded in the node where the search ends, which is
// not always the nearest: an insertion that starts from the previous match's leaf refreshes
// the nodes above it only up to the first one not marked pending. That choice is part of the
// stream, and it depends on the whole history, not just the window's text: a search that
// finds the same matches has to keep this tree's positions.
void tree_insert(MatchTree& tree);

// Removes the leaf of position cur, the one that has just left the window (no-op if absent).
void tree_delete(MatchTree& tree);

// The same, noting in events the first thing that settles each node or splits above it.
void tree_insert_noting(MatchTree& tree);
void tree_delete_noting(MatchTree& tree);
