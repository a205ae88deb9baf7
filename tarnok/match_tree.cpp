#include "match_tree.h"

namespace {

constexpr int kMaxMatch = 256;

uint16_t bucket_of(uint16_t q, uint8_t c) {
    return static_cast<uint16_t>(q + 16 * c + kBucketBase);
}

// The child of q whose edge starts with c, or 0. node_parent[0] is the list-end sentinel.
uint16_t tree_child(MatchTree& t, uint16_t q, uint8_t c) {
    uint16_t r = t.link_next[bucket_of(q, c)];
    t.node_parent[0] = q;
    while (t.node_parent[r] != q)
        r = t.link_next[r];
    return r;
}

// Makes r the child of q for byte c, at the head of the bucket list.
void tree_add_child(MatchTree& t, uint16_t q, uint8_t c, uint16_t r) {
    const uint16_t h = bucket_of(q, c);
    const uint16_t next = t.link_next[h];
    t.link_next[h] = r;
    t.link_next[r] = next;
    t.link_prev[next] = r;
    t.link_prev[r] = h;
    t.node_parent[r] = q;
    ++t.child_count[q];
}

// Puts a new branch node above old, at the depth where the text at cur stops matching.
void tree_split(MatchTree& t, uint16_t old) {
    const uint16_t node = t.free_head;
    t.free_head = t.link_next[node];
    t.child_count[node] = 0;
    uint16_t s = t.link_prev[old];
    t.link_prev[node] = s;
    t.link_next[s] = node;
    s = t.link_next[old];
    t.link_next[node] = s;
    t.link_prev[s] = node;
    t.node_parent[node] = t.node_parent[old];
    t.node_depth[node] = static_cast<uint8_t>(t.match_len);
    t.node_position[node] = t.cur;
    tree_add_child(t, node, t.text_buffer[t.match_pos + t.match_len], old);
    tree_add_child(t, node, t.text_buffer[t.cur + t.match_len], t.cur);
}

} // namespace

void tree_init(MatchTree& t) {
    for (int i = kRootBase; i < kRootBase + 256; ++i) {
        t.node_depth[i] = 1;
        t.node_position[i] = 0;
    }
    for (int i = kRootBase; i < kParentCount; ++i)
        t.node_parent[i] = 0;
    for (int i = 1; i < kRootBase - 1; ++i)
        t.link_next[i] = static_cast<uint16_t>(i + 1);
    t.link_next[kRootBase - 1] = 0;
    t.free_head = 1;
    for (int i = kBucketBase; i < kLinkCount; ++i)
        t.link_next[i] = 0;
}

void tree_insert(MatchTree& t) {
    uint16_t q = 0;
    uint16_t r = 0;
    if (t.match_len >= 4) {
        // The previous position matched 4 or more, so this one matches at least one byte
        // less: start from the neighbour of the previous match's leaf instead of the root.
        --t.match_len;
        r = static_cast<uint16_t>((t.match_pos + 1) | kRootBase);
        while (t.node_parent[r] == 0)
            r = t.link_next[r]; // follow replaced leaves
        q = t.node_parent[r];
        while (t.node_depth[q] >= t.match_len) {
            r = q;
            q = t.node_parent[q];
        }
        uint16_t u = q;
        while (t.node_position[u] & kPendingFlag) {
            t.node_position[u] = t.cur;
            u = t.node_parent[u];
        }
        if (u < kRootBase) t.node_position[u] = static_cast<uint16_t>(t.cur | kPendingFlag);
    } else {
        q = static_cast<uint16_t>(kRootBase + t.text_buffer[t.cur]);
        const uint8_t c = t.text_buffer[t.cur + 1];
        r = tree_child(t, q, c);
        if (r == 0) {
            tree_add_child(t, q, c, t.cur);
            t.match_len = 1;
            return;
        }
        t.match_len = 2;
    }
    for (;;) {
        int limit = kMaxMatch;
        if (r >= kRootBase) {
            t.match_pos = r;
        } else {
            limit = t.node_depth[r];
            t.match_pos = t.node_position[r] & 0x7FFF;
        }
        // A stored position not below cur predates the last slide of the text.
        if (t.match_pos >= t.cur) t.match_pos = static_cast<uint16_t>(t.match_pos - 8192);
        const uint8_t* here = t.text_buffer + t.cur;
        const uint8_t* there = t.text_buffer + t.match_pos;
        while (t.match_len < limit) {
            if (here[t.match_len] != there[t.match_len]) {
                tree_split(t, r);
                return;
            }
            ++t.match_len;
        }
        if (t.match_len >= kMaxMatch) break;
        t.node_position[r] = t.cur;
        q = r;
        const uint8_t c = here[t.match_len];
        r = tree_child(t, q, c);
        if (r == 0) {
            tree_add_child(t, q, c, t.cur);
            return;
        }
        ++t.match_len;
    }
    // The text at cur equals leaf r for 256 bytes: cur takes r's place, and r keeps a link to
    // cur so that a later search starting from r finds its way.
    uint16_t s = t.link_prev[r];
    t.link_prev[t.cur] = s;
    t.link_next[s] = t.cur;
    s = t.link_next[r];
    t.link_next[t.cur] = s;
    t.link_prev[s] = t.cur;
    t.node_parent[t.cur] = q;
    t.node_parent[r] = 0;
    t.link_next[r] = t.cur;
}

void tree_delete(MatchTree& t) {
    const uint16_t cur = t.cur;
    if (t.node_parent[cur] == 0) return;
    uint16_t r = t.link_prev[cur];
    uint16_t s = t.link_next[cur];
    t.link_next[r] = s;
    t.link_prev[s] = r;
    r = t.node_parent[cur];
    t.node_parent[cur] = 0;
    --t.child_count[r];
    if (r >= kRootBase || t.child_count[r] > 1) return;

    // r is a branch node with one child left; it goes, and its child takes its place.
    uint16_t pos = t.node_position[r] & 0x7FFF;
    if (pos >= cur) pos = static_cast<uint16_t>(pos - 8192);
    s = pos;
    uint16_t q = t.node_parent[r];
    uint16_t u = t.node_position[q];
    while (u & kPendingFlag) {
        u &= 0x7FFF;
        if (u >= cur) u = static_cast<uint16_t>(u - 8192);
        if (u > s) s = u;
        t.node_position[q] = static_cast<uint16_t>(s | 8192);
        q = t.node_parent[q];
        u = t.node_position[q];
    }
    if (q < kRootBase) {
        if (u >= cur) u = static_cast<uint16_t>(u - 8192);
        if (u > s) s = u;
        t.node_position[q] = static_cast<uint16_t>(s | 8192 | kPendingFlag);
    }
    s = tree_child(t, r, t.text_buffer[pos + t.node_depth[r]]);
    uint16_t a = t.link_prev[s];
    uint16_t b = t.link_next[s];
    t.link_next[a] = b;
    t.link_prev[b] = a;
    a = t.link_prev[r];
    t.link_next[a] = s;
    t.link_prev[s] = a;
    a = t.link_next[r];
    t.link_prev[a] = s;
    t.link_next[s] = a;
    t.node_parent[s] = t.node_parent[r];
    t.node_parent[r] = 0;
    t.link_next[r] = t.free_head;
    t.free_head = r;
}
