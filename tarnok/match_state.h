// MatchState: a match tree with its own text, fed from input held in memory, stepping through
// positions as the encoder's advance does. The parallel search runs several of them at once.
#pragma once

#include "tarnok/match_tree.h"

#include <cstddef>
#include <cstdint>

// One state's blocks together: text, entries, bucket heads.
inline constexpr size_t kMatchStateBytes =
    kEntryCount * sizeof(TreeEntry) + kBucketCount * sizeof(uint16_t) + kTextBufferSize;

// Input bytes at absolute positions [base, end) of the stream; last: the stream ends at end.
struct HeldInput {
    const uint8_t* data = nullptr;
    size_t base = 0;
    size_t end = 0;
};

struct MatchState {
    MatchTree tree;
    HeldInput input;
    size_t read_at = 0;  // absolute position of the next byte to read into the text
    size_t position = 0; // absolute position of tree.cur
    int remaining = 0;   // bytes read from cur onwards
};

// Points the state's tree at its blocks (kMatchStateBytes at memory, aligned as malloc's).
void match_state_bind(MatchState& s, void* memory);

// Starts a fresh tree at absolute position at, a multiple of 8192, as the encoder starts at 0:
// zero text, the first 8448 bytes read, the first position inserted.
void match_state_start(MatchState& s, const HeldInput& input, size_t at);

// The encoder's advance: the next position, sliding the text when it is due. The noting one
// records in tree.events what befalls each branch node (tree_insert_noting).
void match_state_advance(MatchState& s);
void match_state_advance_noting(MatchState& s);

// The search result at the current position: length in the high half, text index in the low.
inline uint32_t match_state_result(const MatchState& s) {
    return static_cast<uint32_t>(s.tree.match_len) << 16 | s.tree.match_pos;
}

// Makes to a copy of from (blocks included; to keeps its own blocks).
void match_state_copy(MatchState& to, const MatchState& from);

// Whether a and b give the same results from here on, whatever comes: the same position, text,
// last match and the same tree apart from the ids of its branch nodes.
bool match_state_same(const MatchState& a, const MatchState& b);

// As match_state_same, but a root's child deeper than 2 may differ in its pending flag: such a
// walk up the tree stops at it or at the root above, leaving the same positions, and the flags
// differ the same way after, until a search passes through it or it is removed (both runs settle
// it alike) or a node is put above it (from then on the flag matters). Returns the number of
// such nodes, their ids in b in differing (at most max), or -1 for states that differ otherwise
// or in more nodes.
int match_state_compare(const MatchState& a, const MatchState& b, uint16_t* differing, int max);
