// The match search of a large input on several threads. The tree's results at a position depend
// on the input and the tree's state only, not on the parse (until the last 256 bytes, where the
// encoder cuts matches to the input's end), so segments of the input can be searched ahead of
// the parse: each from a fresh tree started a warm-up distance before it, its state at the
// segment's start checked against the true one (the previous segment's end) before its results
// are used. A guess off only in the pending flags of roots' children keeps its results unless a
// node comes above one of them (match_state_compare); any other is searched again from the true
// state, up to the first of its check points where the two runs agree. The last stretch of the
// input is left to the encoder's own tree, set to the true state at its start.
//
// Threads: up to 8 search segments, one checks them in order, and the encoder's parses the
// checked results, reads the source and writes the sink. Memory: four batches of input with
// their results (4 bytes a position) and states, about 100 MB in one block from the encoder's
// allocator, whatever the input's size.
#pragma once

#include "tarnok/encoder.h"
#include "tarnok/match_state.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

// Sizes of the parallel search. The defaults serve tarnok; tests shrink them to exercise the
// search on small inputs. Every size is in bytes of input.
struct LzhParallelTuning {
    // Smaller inputs are searched on one thread: there the threads' start, their warm-ups and the
    // memory they fill cost much of what they save (4 MB of text take about 0.3 s alone).
    size_t min_input = 4u << 20;
    size_t segment = 1u << 20;      // one thread's job (made a multiple of 8192)
    size_t warmup = 256u << 10;     // searched before a segment's start (multiple of 8192)
    size_t checkpoint = 256u << 10; // spacing of the states kept for an early end of a re-search
    size_t batch = 4u << 20;        // input held at once, in each of 4 batches
    size_t tail = 64u << 10;        // about this much at the end is left to the encoder
    int threads = 0;                // searching threads; 0: the hardware's, at most 8
};

struct LzhParallelStats {
    bool used = false;     // the input was searched in parallel
    int segments = 0;      // segments searched ahead
    int redone = 0;        // of them searched again from the true state
    int stopped_early = 0; // of those, ended at a check point
    int mended = 0;        // segments whose guess was off only in flags of roots' children
};

// The process's tuning, read at the start of each encode.
LzhParallelTuning& lzh_parallel_tuning();
// Where each encode that tries the parallel search reports it (nullptr: nowhere).
LzhParallelStats*& lzh_parallel_stats();

class ParallelSearch {
  public:
    static constexpr int kMaxSegments = 16; // per batch
    static constexpr int kMaxChecks = 8;    // states kept per segment, its start's included
    static constexpr int kSlots = 4;        // batches held at once

    explicit ParallelSearch(const LzhAllocator& allocator);
    ~ParallelSearch();
    ParallelSearch(const ParallelSearch&) = delete;
    ParallelSearch& operator=(const ParallelSearch&) = delete;

    // first holds the count bytes the encoder has read already. Reads the first batch and
    // starts the threads; false when the input is small or the memory or threads cannot be
    // had: the encoder then goes on alone, reading rest_source().
    bool start(const uint8_t* first, size_t count, const LzhByteSource& source);

    // The input from byte count on: after a start that returned true, from the held batches;
    // otherwise what start read, then the rest of the source.
    LzhByteSource rest_source();

    // The checked results of the next positions [*begin, *end), one per position as
    // match_state_result gives them; false at the last stretch, which starts at the true
    // state's position.
    bool next_span(const uint32_t** results, size_t* begin, size_t* end);
    const MatchState& truth() const { return truth_; }

  private:
    struct Slot {
        uint8_t* data = nullptr;
        uint32_t* results = nullptr; // for [first, span_end)
        HeldInput input;             // data: [input.base, input.end)
        size_t first = 0;            // the batch's first position
        size_t span_end = 0;         // its segments end here
        bool last = false;           // the input ends at input.end
        int batch = -1;              // the batch it holds, from 0
        int segments = 0;
        int checked = 0; // segments whose results are true (checker)
        int handed = 0;  // segments handed to the encoder (encoder)
        bool done[kMaxSegments] = {};
        MatchState states[kMaxSegments][kMaxChecks + 1]; // check points, then the search's own
        uint8_t* events[kMaxSegments] = {};              // of each segment's search, kRootBase
    };
    struct Job {
        Slot* slot;
        int segment;
    };

    bool obtain();
    size_t read_source(uint8_t* dest, size_t max);
    void load(Slot& slot, const Slot& previous);
    void load_next();
    void plan(Slot& slot);
    void work();
    void search(Slot& slot, int k);
    void check(Slot& slot, int k);
    void check_all();
    static uint32_t read_rest(void* context, uint8_t* dest, uint32_t max);

    LzhAllocator allocator_;
    LzhParallelTuning tuning_;
    LzhParallelStats* stats_; // written by the checking thread
    void* memory_ = nullptr;
    const LzhByteSource* source_ = nullptr;
    bool source_ended_ = false;
    bool running_ = false;
    size_t read_at_ = 0;  // the encoder's next input byte
    size_t held_end_ = 0; // bytes start read into the first batch
    size_t segment_ = 0, warmup_ = 0, checkpoint_ = 0, checks_ = 0, batch_ = 0, tail_ = 0;
    Slot slots_[kSlots];
    int current_ = 0; // the slot being parsed
    int batches_ = 0; // batches loaded
    int newest_ = 0;  // the slot of the last one
    bool all_loaded_ = false;
    MatchState truth_;

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable job_done_; // a search ended, a batch came or a check ended
    Job queue_[kSlots * kMaxSegments] = {};
    int queue_head_ = 0;
    int queue_size_ = 0;
    bool stop_ = false;
    std::thread checker_;
    std::thread threads_[8];
    int thread_count_ = 0;
};
