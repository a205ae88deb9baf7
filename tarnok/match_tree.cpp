#include "match_tree.h"

#include <cstring>

namespace {

constexpr int kMaxMatch = 256;

// The child of node q for byte c lies in the list of bucket_of(q, c). Which bucket a pair uses
// changes nothing but the speed: a list holds at most one child of q for c. A multiplicative
// hash spreads the pairs evenly: a stride per byte (q + 4099 c) put the roots' children of
// random bytes into the same lists (q - 24 k with c + 8 k) and compressed them 1.5x slower,
// and gained nothing measurable on text or music.
uint32_t bucket_of(uint16_t q, uint8_t c) {
    return ((static_cast<uint32_t>(q) << 8 | c) * 0x9E3779B1u) >> (32 - kBucketBits);
}

// The next field of a list entry or of a bucket head.
[[gnu::always_inline]] inline uint16_t& next_of(MatchTree& t, uint16_t id) {
    return id >= kBucketBase ? t.bucket_heads[id - kBucketBase] : t.entries[id].next;
}

// The child of q whose edge starts with c, or 0. Entry 0's parent is the list-end sentinel.
[[gnu::always_inline]] inline uint16_t tree_child(MatchTree& t, uint16_t q, uint8_t c) {
    TreeEntry* const e = t.entries;
    uint16_t r = t.bucket_heads[bucket_of(q, c)];
    e[0].parent = q;
    while (e[r].parent != q)
        r = e[r].next;
    return r;
}

// Makes r the child of q for byte c, at the head of the bucket list.
[[gnu::always_inline]] inline void tree_add_child(MatchTree& t, uint16_t q, uint8_t c, uint16_t r) {
    TreeEntry* const e = t.entries;
    const uint32_t b = bucket_of(q, c);
    const uint16_t next = t.bucket_heads[b];
    t.bucket_heads[b] = r;
    e[r].next = next;
    e[next].prev = r; // entry 0 takes the write at the list's end
    e[r].prev = static_cast<uint16_t>(kBucketBase + b);
    e[r].parent = q;
    ++e[q].children;
}

// Records what first happened to a node since events was cleared.
[[gnu::always_inline]] inline void note(MatchTree& t, uint16_t node, uint8_t what) {
    if (t.events[node] == 0) t.events[node] = what;
}

// Puts a new branch node above old, at depth len, where the text at cur stops matching the
// text at pos.
template <bool kNote>
void tree_split(MatchTree& t, uint16_t old, uint16_t cur, int len, uint16_t pos) {
    if constexpr (kNote) {
        if (old < kRootBase) note(t, old, kNodeSplitAbove);
    }
    TreeEntry* const e = t.entries;
    const uint16_t node = t.free_head;
    t.free_head = e[node].next;
    e[node].children = 0;
    uint16_t s = e[old].prev;
    e[node].prev = s;
    next_of(t, s) = node;
    s = e[old].next;
    e[node].next = s;
    e[s].prev = node;
    e[node].parent = e[old].parent;
    e[node].depth = static_cast<uint8_t>(len);
    e[node].position = cur;
    tree_add_child(t, node, t.text_buffer[pos + len], old);
    tree_add_child(t, node, t.text_buffer[cur + len], cur);
}

} // namespace

void tree_init(MatchTree& t) {
    TreeEntry* const e = t.entries;
    std::memset(e, 0, sizeof(TreeEntry) * kEntryCount); // every leaf out of the tree
    for (int i = kRootBase; i < kRootBase + 256; ++i)
        e[i].depth = 1;
    for (int i = 1; i < kRootBase - 1; ++i)
        e[i].next = static_cast<uint16_t>(i + 1);
    e[kRootBase - 1].next = 0;
    t.free_head = 1;
    std::memset(t.bucket_heads, 0, sizeof(uint16_t) * kBucketCount);
}

namespace {

template <bool kNote> void insert(MatchTree& t) {
    // The cursor and the match live in locals while the entries change: stores into the
    // entries could otherwise alias them and force reloads.
    TreeEntry* const e = t.entries;
    const uint8_t* const text = t.text_buffer;
    const uint16_t cur = t.cur;
    int len = t.match_len;
    uint16_t pos = t.match_pos;
    uint16_t q = 0;
    uint16_t r = 0;
    if (len >= 4) {
        // The previous position matched 4 or more, so this one matches at least one byte
        // less: start from the neighbour of the previous match's leaf instead of the root.
        --len;
        r = static_cast<uint16_t>((pos + 1) | kRootBase);
        while (e[r].parent == 0)
            r = e[r].next; // follow replaced leaves
        q = e[r].parent;
        while (e[q].depth >= len) {
            r = q;
            q = e[q].parent;
        }
        uint16_t u = q;
        while (e[u].position & kPendingFlag) {
            e[u].position = cur;
            u = e[u].parent;
        }
        if (u < kRootBase) e[u].position = static_cast<uint16_t>(cur | kPendingFlag);
    } else {
        q = static_cast<uint16_t>(kRootBase + text[cur]);
        const uint8_t c = text[cur + 1];
        r = tree_child(t, q, c);
        if (r == 0) {
            tree_add_child(t, q, c, cur);
            t.match_len = 1;
            return;
        }
        len = 2;
    }
    const uint8_t* const here = text + cur;
    for (;;) {
        int limit = kMaxMatch;
        if (r >= kRootBase) {
            pos = r;
        } else {
            limit = e[r].depth;
            pos = e[r].position & 0x7FFF;
        }
        // A stored position not below cur predates the last slide of the text.
        if (pos >= cur) pos = static_cast<uint16_t>(pos - 8192);
        const uint8_t* const there = text + pos;
        while (len < limit) {
            if (here[len] != there[len]) {
                t.match_len = static_cast<int16_t>(len);
                t.match_pos = pos;
                tree_split<kNote>(t, r, cur, len, pos);
                return;
            }
            ++len;
        }
        if (len >= kMaxMatch) break;
        if constexpr (kNote) note(t, r, kNodeSettled);
        e[r].position = cur;
        q = r;
        const uint8_t c = here[len];
        r = tree_child(t, q, c);
        if (r == 0) {
            t.match_len = static_cast<int16_t>(len);
            t.match_pos = pos;
            tree_add_child(t, q, c, cur);
            return;
        }
        ++len;
    }
    t.match_len = static_cast<int16_t>(len);
    t.match_pos = pos;
    // The text at cur equals leaf r for 256 bytes: cur takes r's place, and r keeps a link to
    // cur so that a later search starting from r finds its way.
    uint16_t s = e[r].prev;
    e[cur].prev = s;
    next_of(t, s) = cur;
    s = e[r].next;
    e[cur].next = s;
    e[s].prev = cur;
    e[cur].parent = q;
    e[r].parent = 0;
    e[r].next = cur;
}

template <bool kNote> void remove(MatchTree& t) {
    TreeEntry* const e = t.entries;
    const uint16_t cur = t.cur;
    if (e[cur].parent == 0) return;
    uint16_t r = e[cur].prev;
    uint16_t s = e[cur].next;
    next_of(t, r) = s;
    e[s].prev = r;
    r = e[cur].parent;
    e[cur].parent = 0;
    --e[r].children;
    if (r >= kRootBase || e[r].children > 1) return;

    // r is a branch node with one child left; it goes, and its child takes its place.
    uint16_t pos = e[r].position & 0x7FFF;
    if (pos >= cur) pos = static_cast<uint16_t>(pos - 8192);
    s = pos;
    uint16_t q = e[r].parent;
    uint16_t u = e[q].position;
    while (u & kPendingFlag) {
        u &= 0x7FFF;
        if (u >= cur) u = static_cast<uint16_t>(u - 8192);
        if (u > s) s = u;
        e[q].position = static_cast<uint16_t>(s | 8192);
        q = e[q].parent;
        u = e[q].position;
    }
    if (q < kRootBase) {
        if (u >= cur) u = static_cast<uint16_t>(u - 8192);
        if (u > s) s = u;
        e[q].position = static_cast<uint16_t>(s | 8192 | kPendingFlag);
    }
    s = tree_child(t, r, t.text_buffer[pos + e[r].depth]);
    uint16_t a = e[s].prev;
    uint16_t b = e[s].next;
    next_of(t, a) = b;
    e[b].prev = a;
    a = e[r].prev;
    next_of(t, a) = s;
    e[s].prev = a;
    a = e[r].next;
    e[a].prev = s;
    e[s].next = a;
    e[s].parent = e[r].parent;
    e[r].parent = 0;
    e[r].next = t.free_head;
    t.free_head = r;
    if constexpr (kNote) note(t, r, kNodeSettled);
}

} // namespace

void tree_insert(MatchTree& t) {
    insert<false>(t);
}
void tree_delete(MatchTree& t) {
    remove<false>(t);
}
void tree_insert_noting(MatchTree& t) {
    insert<true>(t);
}
void tree_delete_noting(MatchTree& t) {
    remove<true>(t);
}
