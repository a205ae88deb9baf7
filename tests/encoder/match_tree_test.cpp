// The match tree against a brute-force search at every text position: the length it reports
// is the longest match in the window (capped at 256), and its position is a real match of that
// length in the window. Which of several equally long matches it names is its own choice (see
// EqualLengthsKeepTheTreesChoice), so only the validity of the position is checked here.
#include "encoder_test_util.h"
#include "tarnok/match_tree.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr int kWindow = 8192;
constexpr int kLookAhead = 256;

// Drives the tree as the encoder does: one deletion and one insertion per position, the
// text slid by 8 KiB when the cursor reaches its end, the match clamped to the bytes left.
class TreeDriver {
  public:
    explicit TreeDriver(const std::vector<uint8_t>& input) : input_(input) {
        tree_.text_buffer = text_.data();
        tree_.entries = entries_.data();
        tree_.bucket_heads = buckets_.data();
        tree_init(tree_);
        remaining_ = read(tree_.text_buffer + kWindow, kWindow + kLookAhead);
        tree_.cur = kWindow;
        tree_.match_len = 0;
        tree_insert(tree_);
        clamp();
    }
    bool more() const { return remaining_ > 0; }
    void advance() {
        --remaining_;
        ++position_;
        if (++tree_.cur == 2 * kWindow) {
            std::memmove(tree_.text_buffer, tree_.text_buffer + kWindow, kWindow + kLookAhead);
            remaining_ += read(tree_.text_buffer + kWindow + kLookAhead, kWindow);
            tree_.cur = kWindow;
        }
        tree_delete(tree_);
        tree_insert(tree_);
        clamp();
    }
    const MatchTree& tree() const { return tree_; }
    size_t position() const { return position_; }

  private:
    int read(uint8_t* dest, int max) {
        int n = 0;
        while (n < max && read_ < input_.size())
            dest[n++] = input_[read_++];
        return n;
    }
    void clamp() {
        if (tree_.match_len > remaining_) tree_.match_len = static_cast<int16_t>(remaining_);
    }

    const std::vector<uint8_t>& input_;
    std::vector<uint8_t> text_ = std::vector<uint8_t>(kTextBufferSize);
    std::vector<TreeEntry> entries_ = std::vector<TreeEntry>(kEntryCount);
    std::vector<uint16_t> buckets_ = std::vector<uint16_t>(kBucketCount);
    MatchTree tree_;
    size_t read_ = 0;
    size_t position_ = 0;
    int remaining_ = 0;
};

// Longest match (at most 256 and the bytes left) of input at pos among the 8191 positions
// before it.
int longest_match(const std::vector<uint8_t>& input, size_t pos) {
    const size_t limit = std::min<size_t>(256, input.size() - pos);
    size_t best = 0;
    const size_t first = pos > 8191 ? pos - 8191 : 0;
    for (size_t p = first; p < pos && best < limit; ++p) {
        if (input[p] != input[pos] || input[p + best] != input[pos + best]) continue;
        size_t k = 0;
        while (k < limit && input[p + k] == input[pos + k])
            ++k;
        best = std::max(best, k);
    }
    return static_cast<int>(best);
}

TEST(MatchTree, FindsTheLongestMatchAtEveryPosition) {
    std::vector<uint8_t> runs(17000);
    for (size_t i = 0; i < runs.size(); ++i)
        runs[i] = static_cast<uint8_t>((i / 300 % 3 == 0) ? 'x' : 'a' + i % (1 + i / 977 % 5));
    const std::vector<std::vector<uint8_t>> inputs = {text_bytes(17000), random_bytes(17000, 9),
                                                      music_bytes(1220), runs};
    for (const auto& input : inputs) {
        TreeDriver driver(input);
        for (;;) {
            const size_t pos = driver.position();
            const MatchTree& t = driver.tree();
            const int expected = longest_match(input, pos);
            if (expected >= 3) {
                ASSERT_EQ(t.match_len, expected) << "at " << pos;
                // The text index below cur maps to the input position cur - index back.
                const size_t back = static_cast<size_t>(t.cur - t.match_pos);
                ASSERT_GE(back, 1u) << "at " << pos;
                ASSERT_LE(back, std::min<size_t>(pos, 8191)) << "at " << pos;
                ASSERT_TRUE(std::equal(input.begin() + static_cast<long>(pos - back),
                                       input.begin() + static_cast<long>(pos - back) + expected,
                                       input.begin() + static_cast<long>(pos)))
                    << "at " << pos;
            } else {
                ASSERT_LT(t.match_len, 3) << "at " << pos;
            }
            if (!driver.more()) break;
            driver.advance();
        }
        EXPECT_EQ(driver.position(), input.size());
    }
}

} // namespace
