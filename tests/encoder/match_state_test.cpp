// Comparing search states: a pending flag that can change a later search makes two states
// differ; the flag of a root's child is set apart (it matters only once a node comes above
// it), and that of a depth-2 node never matters.
#include "encoder_test_util.h"
#include "tarnok/match_state.h"

#include <gtest/gtest.h>

namespace {

TEST(MatchState, TellsWhichPendingFlagsSetTwoStatesApart) {
    const std::vector<uint8_t> data = text_bytes(100000);
    std::vector<uint8_t> memory(2 * kMatchStateBytes);
    MatchState a;
    MatchState b;
    match_state_bind(a, memory.data());
    match_state_bind(b, memory.data() + kMatchStateBytes);
    match_state_start(a, HeldInput{data.data(), 0, data.size()}, 0);
    while (a.position < 60000)
        match_state_advance(a);
    match_state_copy(b, a);
    uint16_t differing[4] = {};
    EXPECT_EQ(match_state_compare(a, b, differing, 4), 0);

    // One node of each kind: below a node, a root's child deeper than 2, of depth 2.
    uint16_t inner = 0, root_child = 0, depth_two = 0;
    for (uint16_t id = 1; id < kRootBase; ++id) {
        const TreeEntry& n = a.tree.entries[id];
        if (n.parent == 0) continue; // free
        if (n.depth == 2)
            depth_two = id;
        else if (n.parent >= kRootBase)
            root_child = id;
        else
            inner = id;
    }
    ASSERT_NE(inner, 0);
    ASSERT_NE(root_child, 0);
    ASSERT_NE(depth_two, 0);

    b.tree.entries[depth_two].position ^= kPendingFlag;
    EXPECT_EQ(match_state_compare(a, b, differing, 4), 0);
    EXPECT_TRUE(match_state_same(a, b));
    b.tree.entries[root_child].position ^= kPendingFlag;
    EXPECT_EQ(match_state_compare(a, b, differing, 4), 1);
    EXPECT_EQ(differing[0], root_child);
    EXPECT_FALSE(match_state_same(a, b));
    b.tree.entries[inner].position ^= kPendingFlag;
    EXPECT_EQ(match_state_compare(a, b, differing, 4), -1);
}

// The rule the parallel search leans on: a root's child whose flag alone differs gives the
// same results until a node is put above it, and the flags then still differ unless it was
// settled; the noting search says which.
TEST(MatchState, AFlagOfARootsChildMattersOnlyOnceANodeComesAboveIt) {
    // Text, then words of random letters that split the text's strings near their roots.
    std::vector<uint8_t> text_then_letters = text_bytes(60000);
    for (uint8_t b : random_bytes(90000, 5))
        text_then_letters.push_back(b % 6 == 0 ? ' ' : static_cast<uint8_t>('a' + b % 26));
    int split = 0, settled = 0;
    for (const std::vector<uint8_t>& data : {text_then_letters, music_bytes(10000)}) {
        std::vector<uint8_t> memory(3 * kMatchStateBytes);
        MatchState start;
        MatchState a;
        MatchState b;
        match_state_bind(start, memory.data());
        match_state_bind(a, memory.data() + kMatchStateBytes);
        match_state_bind(b, memory.data() + 2 * kMatchStateBytes);
        match_state_start(start, HeldInput{data.data(), 0, data.size()}, 0);
        while (start.position < 50000)
            match_state_advance(start);
        int tried = 0;
        for (uint16_t x = 1; x < kRootBase; ++x) {
            const TreeEntry& n = start.tree.entries[x];
            if (n.parent < kRootBase || n.depth <= 2) continue;
            ++tried;
            match_state_copy(a, start);
            match_state_copy(b, start);
            b.tree.entries[x].position ^= kPendingFlag;
            std::vector<uint8_t> events(kRootBase, 0);
            b.tree.events = events.data();
            for (int step = 0; step < 40000 && events[x] != kNodeSplitAbove; ++step) {
                ASSERT_EQ(match_state_result(a), match_state_result(b)) << "step " << step;
                match_state_advance(a);
                match_state_advance_noting(b);
            }
            uint16_t differing[2] = {};
            if (events[x] == kNodeSplitAbove) {
                ++split;
            } else if (events[x] == kNodeSettled) {
                ++settled;
                EXPECT_EQ(match_state_compare(a, b, differing, 2), 0);
            } else {
                EXPECT_EQ(match_state_compare(a, b, differing, 2), 1);
                EXPECT_EQ(differing[0], x);
            }
        }
        EXPECT_GT(tried, 0);
    }
    EXPECT_GT(split, 0);
    EXPECT_GT(settled, 0);
}

} // namespace
