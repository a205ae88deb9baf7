// MatchTree: a search tree over the last 8191 text positions of the encoder's sliding text,
// finding the longest earlier match of the text at the current position (3 to 256 bytes).
#pragma once

#include <cstdint>

// Sizes of the tree's blocks, in entries. Ids are 16-bit: 0 = none, 1..8191 branch nodes,
// 8192..8447 roots (8192 + first byte), 8192..16383 leaves (id = text position),
// 16384..28911 bucket heads of the child lists.
inline constexpr int kTextBufferSize = 16640; // two 8 KiB windows and 256 bytes of look-ahead
inline constexpr int kNodeCount = 8448;       // branch nodes and roots
inline constexpr int kParentCount = 16384;    // branch nodes and leaves
inline constexpr int kLinkCount = 28912;      // every id including the bucket heads
inline constexpr uint16_t kRootBase = 8192;
inline constexpr uint16_t kBucketBase = 16384;
inline constexpr uint16_t kPendingFlag = 0x8000;

// The tree's blocks and cursor. The blocks belong to the encoder, which obtains them.
struct MatchTree {
    uint8_t* text_buffer = nullptr; // kTextBufferSize bytes
    uint8_t* node_depth = nullptr;  // kNodeCount: length of the string a node stands for
    // kNodeCount: children of a node; 256 children wrap to 0, harmless since only "one child
    // left after a removal" is ever tested
    uint8_t* child_count = nullptr;
    uint16_t* node_position = nullptr; // kNodeCount: a position below the node, bit 15 pending
    uint16_t* node_parent = nullptr;   // kParentCount: 0 for a leaf not in the tree
    uint16_t* link_prev = nullptr;     // kParentCount: previous list entry or the bucket id
    uint16_t* link_next = nullptr;     // kLinkCount: next list entry, free list, newer leaf
    uint16_t cur = 0;                  // 8192..16383: text_buffer[cur] is the current byte
    int16_t match_len = 0;             // longest match found by the last tree_insert
    uint16_t match_pos = 0;            // its text index (below cur)
    uint16_t free_head = 0;            // first free branch node
};

// Sets up an empty tree: roots of depth 1, no leaf in the tree, free list 1..8191, empty
// buckets. Leaves text_buffer as it is.
void tree_init(MatchTree& tree);

// Adds position cur; leaves in match_len the longest match among the positions in the tree
// (at most 256; 1 or 2 mean no usable match) and in match_pos where it starts.
void tree_insert(MatchTree& tree);

// Removes the leaf of position cur, the one that has just left the window (no-op if absent).
void tree_delete(MatchTree& tree);
