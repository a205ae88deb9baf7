#include "encoder_internal.h"
#include "tarnok/parallel_search.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int kLookAhead = 256;
constexpr int kWindow = 8192;

void* heap_allocate(void*, size_t bytes) {
    return std::malloc(bytes);
}
void heap_release(void*, void* block) {
    std::free(block);
}
constexpr LzhAllocator kHeapAllocator{nullptr, heap_allocate, heap_release};

// The encoder's working memory: its state record and four blocks, each obtained on its
// own so that a failure can be reported at any one of them.
struct Working {
    const LzhAllocator* allocator;
    LzhEncoderState* state = nullptr;
    void* blocks[4] = {};
    int block_count = 0;

    bool failed = false;

    // Stops asking once one block could not be had.
    void* obtain(size_t bytes) {
        void* block = failed ? nullptr : allocator->allocate(allocator->context, bytes);
        if (block != nullptr) blocks[block_count++] = block;
        failed = block == nullptr;
        return block;
    }
    ~Working() {
        for (int i = 0; i < block_count; ++i)
            allocator->release(allocator->context, blocks[i]);
        if (state != nullptr) {
            state->~LzhEncoderState();
            allocator->release(allocator->context, state);
        }
    }
};

bool obtain_blocks(Working& w) {
    void* record = w.allocator->allocate(w.allocator->context, sizeof(LzhEncoderState));
    if (record == nullptr) return false;
    w.state = new (record) LzhEncoderState();
    MatchTree& t = w.state->tree;
    t.text_buffer = static_cast<uint8_t*>(w.obtain(kTextBufferSize));
    t.entries = static_cast<TreeEntry*>(w.obtain(kEntryCount * sizeof(TreeEntry)));
    t.bucket_heads = static_cast<uint16_t*>(w.obtain(kBucketCount * sizeof(uint16_t)));
    w.state->symbol_buffer = static_cast<uint8_t*>(w.obtain(kSymbolBufferSize));
    return !w.failed;
}

// Reads up to max bytes, asking the source again after a short read so that a source which
// delivers in small pieces (a pipe) still fills the text contiguously. Once the source has
// reported its end it is not asked again.
struct Input {
    const LzhByteSource* source;
    bool ended = false;

    int read(uint8_t* dest, int max) {
        int got = 0;
        while (!ended && got < max) {
            const uint32_t want = static_cast<uint32_t>(max - got);
            uint32_t n = source->read(source->context, dest + got, want);
            if (n > want) n = want; // a misbehaving source cannot overrun the text
            if (n == 0) ended = true;
            got += static_cast<int>(n);
        }
        return got;
    }
};

// The next position: the text slides and refills when it is due.
void slide_text(LzhEncoderState& e, Input& input) {
    MatchTree& t = e.tree;
    --e.remaining;
    if (++t.cur == 2 * kWindow) {
        std::memmove(t.text_buffer, t.text_buffer + kWindow, kWindow + kLookAhead);
        const int n = input.read(t.text_buffer + kWindow + kLookAhead, kWindow);
        e.remaining = static_cast<int16_t>(e.remaining + n);
        t.cur = kWindow;
    }
}

void advance_position(LzhEncoderState& e, Input& input) {
    slide_text(e, input);
    tree_delete(e.tree);
    tree_insert(e.tree);
}

// The encoder's own tree finds the matches.
struct TreeSearch {
    Input& input;
    void first(LzhEncoderState& e) { tree_insert(e.tree); }
    void advance(LzhEncoderState& e) { advance_position(e, input); }
};

// The parallel search's results stand in for the tree until its last stretch, where the tree
// takes over from the true state there. They are the tree's own results: the parse and its
// text go exactly as with TreeSearch.
struct HeldSearch {
    ParallelSearch& search;
    Input& input;
    const uint32_t* results = nullptr; // for [begin, end)
    size_t begin = 0;
    size_t end = 0;
    size_t position = 0;
    bool own_tree = false;

    void first(LzhEncoderState& e) { next_span(e); }
    [[gnu::always_inline]] void advance(LzhEncoderState& e) {
        slide_text(e, input);
        if (own_tree) {
            tree_delete(e.tree);
            tree_insert(e.tree);
        } else if (++position < end) {
            // Other cores wrote the results: fetched ahead, they are in the cache when due.
            __builtin_prefetch(results + (position - begin) + 512);
            take(e, results[position - begin]);
        } else {
            next_span(e);
        }
    }
    void take(LzhEncoderState& e, uint32_t result) {
        e.tree.match_len = static_cast<int16_t>(result >> 16);
        e.tree.match_pos = static_cast<uint16_t>(result);
    }
    [[gnu::noinline]] void next_span(LzhEncoderState& e) {
        if (search.next_span(&results, &begin, &end)) {
            take(e, results[0]);
            return;
        }
        // The text and the cursor are the same already.
        const MatchTree& truth = search.truth().tree;
        MatchTree& t = e.tree;
        std::memcpy(t.entries, truth.entries, kEntryCount * sizeof(TreeEntry));
        std::memcpy(t.bucket_heads, truth.bucket_heads, kBucketCount * sizeof(uint16_t));
        t.free_head = truth.free_head;
        t.match_len = truth.match_len;
        t.match_pos = truth.match_pos;
        own_tree = true;
    }
};

void clamp_match(LzhEncoderState& e) {
    if (e.tree.match_len > e.remaining) e.tree.match_len = e.remaining;
}

template <class Search> void parse(LzhEncoderState& e, Search& search) {
    MatchTree& t = e.tree;
    search.first(e);
    clamp_match(e);
    while (e.remaining > 0) {
        const int prev_len = t.match_len;
        const uint16_t prev_pos = t.match_pos;
        search.advance(e);
        clamp_match(e);
        // One-step lazy matching: a match is taken only if the next position has none longer.
        if (t.match_len > prev_len || prev_len < 3) {
            emit_symbol(e, t.text_buffer[t.cur - 1], 0);
        } else {
            emit_symbol(e, prev_len + 253, static_cast<uint16_t>((t.cur - prev_pos - 2) & 8191));
            for (int i = 1; i < prev_len; ++i)
                search.advance(e);
            clamp_match(e);
        }
    }
    flush_block(e);
    put_bits(e, 7, 0); // pushes out the last partial byte
}

void compress(LzhEncoderState& e, Input& input, const LzhAllocator& allocator) {
    MatchTree& t = e.tree;
    // Zero text ahead of the input keeps the output reproducible: the match search compares
    // into it near the end of a short input.
    std::memset(t.text_buffer, 0, kTextBufferSize);
    tree_init(t);
    e.symbol_buffer[0] = 0;
    e.write_index = 0;
    e.flag_mask = 0;
    e.free_bits = 8;
    e.pending = 0;
    e.remaining = static_cast<int16_t>(input.read(t.text_buffer + kWindow, kWindow + kLookAhead));
    t.match_len = 0;
    t.cur = kWindow;
    const uint64_t hint = input.source->size_hint;
    if (e.remaining < kWindow + kLookAhead ||
        (hint != 0 && hint < lzh_parallel_tuning().min_input)) {
        TreeSearch search{input};
        parse(e, search);
        return;
    }
    // Perhaps a large input: the parallel search reads on and decides.
    ParallelSearch held(allocator);
    const bool parallel = held.start(t.text_buffer + kWindow, kWindow + kLookAhead, *input.source);
    const LzhByteSource rest_source = held.rest_source();
    Input rest{&rest_source};
    if (parallel) {
        HeldSearch search{held, rest};
        parse(e, search);
    } else {
        TreeSearch search{rest};
        parse(e, search);
    }
}

} // namespace

LzhEncodeStatus lzh_encode_observed(const LzhByteSource& source, const LzhByteSink& sink,
                                    const LzhAllocator* allocator,
                                    const LzhSymbolObserver* observer) {
    Working working{allocator != nullptr ? allocator : &kHeapAllocator};
    if (!obtain_blocks(working)) return LzhEncodeStatus::out_of_memory;
    working.state->sink = sink;
    working.state->observer = observer;
    Input input{&source};
    compress(*working.state, input, *working.allocator);
    return LzhEncodeStatus::ok;
}

LzhEncodeStatus lzh_encode(const LzhByteSource& source, const LzhByteSink& sink,
                           const LzhAllocator* allocator) {
    return lzh_encode_observed(source, sink, allocator, nullptr);
}

namespace {

struct MemorySource {
    const uint8_t* data;
    size_t left;
};

uint32_t read_memory(void* context, uint8_t* dest, uint32_t max) {
    auto* m = static_cast<MemorySource*>(context);
    const size_t n = m->left < max ? m->left : max;
    if (n != 0) std::memcpy(dest, m->data, n);
    m->data += n;
    m->left -= n;
    return static_cast<uint32_t>(n);
}

void put_vector(void* context, uint8_t byte) {
    static_cast<std::vector<uint8_t>*>(context)->push_back(byte);
}

} // namespace

std::vector<uint8_t> lzh_encode_buffer(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    MemorySource memory{data, data != nullptr ? size : 0};
    const LzhByteSource source{&memory, read_memory};
    const LzhByteSink sink{&out, put_vector};
    if (lzh_encode(source, sink) != LzhEncodeStatus::ok) out.clear();
    return out;
}
