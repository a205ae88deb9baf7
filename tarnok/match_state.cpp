#include "tarnok/match_state.h"

#include <cstring>

namespace {

constexpr int kWindow = 8192;
constexpr int kLookAhead = 256;

int read_held(MatchState& s, uint8_t* dest, int max) {
    const size_t left = s.input.end - s.read_at;
    const size_t n = left < static_cast<size_t>(max) ? left : static_cast<size_t>(max);
    std::memcpy(dest, s.input.data + (s.read_at - s.input.base), n);
    s.read_at += n;
    return static_cast<int>(n);
}

} // namespace

void match_state_bind(MatchState& s, void* memory) {
    auto* bytes = static_cast<uint8_t*>(memory);
    s.tree.entries = reinterpret_cast<TreeEntry*>(bytes);
    bytes += kEntryCount * sizeof(TreeEntry);
    s.tree.bucket_heads = reinterpret_cast<uint16_t*>(bytes);
    bytes += kBucketCount * sizeof(uint16_t);
    s.tree.text_buffer = bytes;
}

void match_state_start(MatchState& s, const HeldInput& input, size_t at) {
    s.input = input;
    s.read_at = at;
    s.position = at;
    MatchTree& t = s.tree;
    std::memset(t.text_buffer, 0, kTextBufferSize);
    tree_init(t);
    s.remaining = read_held(s, t.text_buffer + kWindow, kWindow + kLookAhead);
    t.cur = kWindow;
    t.match_len = 0;
    tree_insert(t);
}

namespace {

template <bool kNote> void advance(MatchState& s) {
    MatchTree& t = s.tree;
    --s.remaining;
    ++s.position;
    if (++t.cur == 2 * kWindow) {
        std::memmove(t.text_buffer, t.text_buffer + kWindow, kWindow + kLookAhead);
        s.remaining += read_held(s, t.text_buffer + kWindow + kLookAhead, kWindow);
        t.cur = kWindow;
    }
    if constexpr (kNote) {
        tree_delete_noting(t);
        tree_insert_noting(t);
    } else {
        tree_delete(t);
        tree_insert(t);
    }
}

} // namespace

void match_state_advance(MatchState& s) {
    advance<false>(s);
}

void match_state_advance_noting(MatchState& s) {
    advance<true>(s);
}

void match_state_copy(MatchState& to, const MatchState& from) {
    std::memcpy(to.tree.entries, from.tree.entries, kMatchStateBytes);
    MatchTree tree = from.tree;
    tree.entries = to.tree.entries;
    tree.bucket_heads = to.tree.bucket_heads;
    tree.text_buffer = to.tree.text_buffer;
    to = from;
    to.tree = tree;
}

// What the tree's future depends on: the parent chains of the leaves in the tree, and of each
// branch node its depth, its position and its child count; of each leaf out of the tree the
// link to the leaf that replaced it. Not the ids of branch nodes, the free list or the order of
// the bucket lists: no node has two children in one list (bucket_of keeps the bytes of one
// node apart), so a search finds the same child whatever the order and whatever id it has.
// Nor the pending flag of a depth-2 node: its parent is a root, which is never pending, so a
// walk up the tree that reaches it stops there whether it is pending or not and leaves the same
// position in it; only the flag itself comes out the other way round, and it matters to
// nothing else, as a node of depth 2 stays a root's child.
bool match_state_same(const MatchState& a, const MatchState& b) {
    return match_state_compare(a, b, nullptr, 0) == 0;
}

int match_state_compare(const MatchState& a, const MatchState& b, uint16_t* differing, int max) {
    int count = 0;
    const MatchTree& ta = a.tree;
    const MatchTree& tb = b.tree;
    if (a.position != b.position || a.remaining != b.remaining || ta.cur != tb.cur ||
        ta.match_len != tb.match_len || ta.match_pos != tb.match_pos)
        return -1;
    if (std::memcmp(ta.text_buffer, tb.text_buffer, kTextBufferSize) != 0) return -1;
    // The node of b that each node of a stands for, and back (0: none yet).
    uint16_t a_to_b[kRootBase] = {};
    uint16_t b_to_a[kRootBase] = {};
    const TreeEntry* const ea = ta.entries;
    const TreeEntry* const eb = tb.entries;
    for (int leaf = kRootBase; leaf < kEntryCount; ++leaf) {
        uint16_t pa = ea[leaf].parent;
        uint16_t pb = eb[leaf].parent;
        if ((pa == 0) != (pb == 0)) return -1;
        if (pa == 0) {
            if (ea[leaf].next != eb[leaf].next) return -1;
            continue;
        }
        for (;;) {
            if (pa >= kRootBase || pb >= kRootBase) {
                if (pa != pb || ea[pa].children != eb[pb].children) return -1;
                break;
            }
            if (a_to_b[pa] == pb) break; // this chain is checked from here up
            if (a_to_b[pa] != 0 || b_to_a[pb] != 0) return -1;
            a_to_b[pa] = pb;
            b_to_a[pb] = pa;
            const TreeEntry& na = ea[pa];
            const TreeEntry& nb = eb[pb];
            const uint16_t mask = na.depth == 2 ? 0x7FFF : 0xFFFF;
            if (na.depth != nb.depth || na.children != nb.children ||
                ((na.position ^ nb.position) & 0x7FFF) != 0)
                return -1;
            if (((na.position ^ nb.position) & mask) != 0) {
                if (na.parent < kRootBase || count == max) return -1;
                differing[count++] = pb;
            }
            pa = na.parent;
            pb = nb.parent;
        }
    }
    return count;
}
