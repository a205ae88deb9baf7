#include "tarnok/parallel_search.h"

#include <cstring>
#include <new>

namespace {

constexpr size_t kWindow = 8192;
// Input kept past a batch's last segment: the text's look-ahead of the searches in it.
constexpr size_t kBatchLookAhead = 2 * kWindow + 256;
constexpr size_t kMinTail = 1024; // past every position the encoder's cut to the end can touch

size_t round_up(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}

} // namespace

LzhParallelTuning& lzh_parallel_tuning() {
    static LzhParallelTuning tuning;
    return tuning;
}

LzhParallelStats*& lzh_parallel_stats() {
    static LzhParallelStats* stats = nullptr;
    return stats;
}

ParallelSearch::ParallelSearch(const LzhAllocator& allocator)
    : allocator_(allocator), tuning_(lzh_parallel_tuning()), stats_(lzh_parallel_stats()) {}

ParallelSearch::~ParallelSearch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    work_ready_.notify_all();
    job_done_.notify_all();
    if (checker_.joinable()) checker_.join();
    for (int i = 0; i < thread_count_; ++i)
        threads_[i].join();
    if (memory_ != nullptr) allocator_.release(allocator_.context, memory_);
}

// One block for the batches (input, results, states) and the true state.
bool ParallelSearch::obtain() {
    segment_ = round_up(tuning_.segment < kWindow ? kWindow : tuning_.segment, kWindow);
    size_t segments = tuning_.batch / segment_;
    if (segments < 1) segments = 1;
    if (segments > kMaxSegments) segments = kMaxSegments;
    batch_ = segments * segment_;
    warmup_ = tuning_.warmup / kWindow * kWindow;
    if (warmup_ > batch_) warmup_ = batch_;
    checkpoint_ = tuning_.checkpoint < 1 ? 1 : tuning_.checkpoint;
    if (checkpoint_ * kMaxChecks < segment_)
        checkpoint_ = round_up(segment_, kMaxChecks) / kMaxChecks;
    checks_ = (segment_ + checkpoint_ - 1) / checkpoint_;
    tail_ = tuning_.tail < kMinTail ? kMinTail : tuning_.tail;

    const size_t data_bytes = round_up(warmup_ + batch_ + kBatchLookAhead, 64);
    const size_t results_bytes = batch_ * sizeof(uint32_t);
    const size_t states = segments * (checks_ + 1);
    const size_t slot_bytes =
        data_bytes + results_bytes + states * kMatchStateBytes + segments * kRootBase;
    memory_ = allocator_.allocate(allocator_.context, kSlots * slot_bytes + kMatchStateBytes);
    if (memory_ == nullptr) return false;
    auto* bytes = static_cast<uint8_t*>(memory_);
    for (Slot& slot : slots_) {
        slot.data = bytes;
        slot.results = reinterpret_cast<uint32_t*>(bytes + data_bytes);
        uint8_t* state = bytes + data_bytes + results_bytes;
        for (size_t k = 0; k < segments; ++k) {
            for (size_t c = 0; c <= checks_; ++c, state += kMatchStateBytes)
                match_state_bind(slot.states[k][c], state);
        }
        for (size_t k = 0; k < segments; ++k, state += kRootBase)
            slot.events[k] = state;
        bytes += slot_bytes;
    }
    match_state_bind(truth_, bytes);
    return true;
}

// As the encoder reads: again after a short read, never again after the end.
size_t ParallelSearch::read_source(uint8_t* dest, size_t max) {
    size_t got = 0;
    while (!source_ended_ && got < max) {
        const size_t left = max - got;
        const auto want = static_cast<uint32_t>(left < (1u << 30) ? left : (1u << 30));
        uint32_t n = source_->read(source_->context, dest + got, want);
        if (n > want) n = want;
        if (n == 0) source_ended_ = true;
        got += n;
    }
    return got;
}

// The batch after previous: its warm-up and look-ahead come from previous, the rest from the
// source.
void ParallelSearch::load(Slot& slot, const Slot& previous) {
    slot.first = previous.span_end;
    slot.input.base = slot.first - warmup_;
    size_t have = previous.input.end - slot.input.base;
    std::memcpy(slot.data, previous.data + (slot.input.base - previous.input.base), have);
    const size_t want = slot.first + batch_ + kBatchLookAhead - slot.input.base;
    have += read_source(slot.data + have, want - have);
    slot.input.data = slot.data;
    slot.input.end = slot.input.base + have;
    slot.last = have < want;
    plan(slot);
}

// The batch after the newest into the slot after it.
void ParallelSearch::load_next() {
    const Slot& previous = slots_[newest_];
    newest_ = (newest_ + 1) % kSlots;
    load(slots_[newest_], previous);
    all_loaded_ = slots_[newest_].last;
}

// Cuts the batch into segments and hands them to the threads.
void ParallelSearch::plan(Slot& slot) {
    slot.span_end = slot.first + batch_;
    if (slot.last) {
        // The rest, at least tail_, is the encoder's.
        const size_t end = slot.input.end;
        const size_t tail_start = end > slot.first + tail_ ? end - tail_ : slot.first;
        if (tail_start < slot.span_end) slot.span_end = tail_start;
    }
    slot.segments = static_cast<int>((slot.span_end - slot.first + segment_ - 1) / segment_);
    slot.handed = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slot.checked = 0;
        slot.batch = batches_++;
        for (int k = 0; k < slot.segments; ++k) {
            slot.done[k] = false;
            queue_[(queue_head_ + queue_size_++) % (kSlots * kMaxSegments)] = Job{&slot, k};
        }
    }
    work_ready_.notify_all();
    job_done_.notify_all();
}

void ParallelSearch::work() {
    for (;;) {
        Job job{};
        {
            std::unique_lock<std::mutex> lock(mutex_);
            work_ready_.wait(lock, [this] { return stop_ || queue_size_ > 0; });
            if (queue_size_ == 0) return;
            job = queue_[queue_head_];
            queue_head_ = (queue_head_ + 1) % (kSlots * kMaxSegments);
            --queue_size_;
        }
        search(*job.slot, job.segment);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job.slot->done[job.segment] = true;
        }
        job_done_.notify_all();
    }
}

// Segment k from a fresh tree warmup_ before it, keeping its state at the start and at every
// check point.
void ParallelSearch::search(Slot& slot, int k) {
    const size_t begin = slot.first + k * segment_;
    const size_t end = begin + segment_ < slot.span_end ? begin + segment_ : slot.span_end;
    MatchState* const states = slot.states[k];
    MatchState& s = states[checks_];
    match_state_start(s, slot.input, begin > warmup_ ? begin - warmup_ : 0);
    while (s.position < begin)
        match_state_advance(s);
    std::memset(slot.events[k], 0, kRootBase);
    s.tree.events = slot.events[k];
    uint32_t* const results = slot.results + (begin - slot.first);
    for (size_t i = begin; i < end; ++i) {
        if ((i - begin) % checkpoint_ == 0) match_state_copy(states[(i - begin) / checkpoint_], s);
        results[i - begin] = match_state_result(s);
        match_state_advance_noting(s);
    }
}

// Makes segment k's results true, truth_ being the true state at its start, and moves
// truth_ to its end.
void ParallelSearch::check(Slot& slot, int k) {
    const size_t begin = slot.first + k * segment_;
    const size_t end = begin + segment_ < slot.span_end ? begin + segment_ : slot.span_end;
    MatchState* const states = slot.states[k];
    LzhParallelStats* const stats = stats_;
    if (stats != nullptr) ++stats->segments;
    // A search that started at 0 started from the true state.
    if (begin <= warmup_) {
        match_state_copy(truth_, states[checks_]);
        return;
    }
    // The guess may differ in the flags of a few children of roots: its results hold unless a
    // node was put above one of them before it settled. Its end state is then the truth with
    // the flags of those that never settled turned back.
    uint16_t differing[64];
    const int count = match_state_compare(truth_, states[0], differing, 64);
    const uint8_t* const events = slot.events[k];
    bool holds = count >= 0;
    for (int i = 0; holds && i < count; ++i)
        holds = events[differing[i]] != kNodeSplitAbove;
    if (holds) {
        match_state_copy(truth_, states[checks_]);
        for (int i = 0; i < count; ++i) {
            if (events[differing[i]] == 0)
                truth_.tree.entries[differing[i]].position ^= kPendingFlag;
        }
        if (stats != nullptr && count > 0) ++stats->mended;
        return;
    }
    if (stats != nullptr) ++stats->redone;
    truth_.input = slot.input;
    uint32_t* const results = slot.results + (begin - slot.first);
    for (size_t i = begin; i < end; ++i) {
        if (i != begin && (i - begin) % checkpoint_ == 0 &&
            match_state_same(truth_, states[(i - begin) / checkpoint_])) {
            if (stats != nullptr) ++stats->stopped_early;
            match_state_copy(truth_, states[checks_]);
            return;
        }
        results[i - begin] = match_state_result(truth_);
        match_state_advance(truth_);
    }
}

// The checking thread: every segment in order, as soon as its search is over. The parse
// follows it, so that a search done again delays the parse only when the parse catches up.
void ParallelSearch::check_all() {
    for (int b = 0;; ++b) {
        Slot& slot = slots_[b % kSlots];
        int segments = 0;
        bool last = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            job_done_.wait(lock, [&] { return stop_ || slot.batch == b; });
            if (stop_) return;
            segments = slot.segments;
            last = slot.last;
        }
        for (int k = 0; k < segments; ++k) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                job_done_.wait(lock, [&] { return stop_ || slot.done[k]; });
                if (stop_) return;
            }
            check(slot, k);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                slot.checked = k + 1;
            }
            job_done_.notify_all();
        }
        if (last) return;
    }
}

bool ParallelSearch::start(const uint8_t* first, size_t count, const LzhByteSource& source) {
    source_ = &source;
    read_at_ = count;
    held_end_ = count;
    LzhParallelStats* const stats = stats_;
    if (stats != nullptr) *stats = LzhParallelStats{};
    int threads = tuning_.threads;
    if (threads == 0) {
        const unsigned hardware = std::thread::hardware_concurrency();
        threads = hardware < 8 ? static_cast<int>(hardware) : 8;
    }
    if (threads > 8) threads = 8;
    if (threads < 2 || !obtain()) return false;

    Slot& slot = slots_[0];
    std::memcpy(slot.data, first, count);
    const size_t want = batch_ + kBatchLookAhead;
    held_end_ = count + read_source(slot.data + count, want - count);
    slot.input = HeldInput{slot.data, 0, held_end_};
    slot.first = 0;
    slot.last = held_end_ < want;
    if (held_end_ < tuning_.min_input || held_end_ < 2 * tail_) return false;
    try {
        checker_ = std::thread([this] { check_all(); });
    } catch (...) {
        return false;
    }
    for (; thread_count_ < threads; ++thread_count_) {
        try {
            threads_[thread_count_] = std::thread([this] { work(); });
        } catch (...) {
            break; // fewer threads then, or none
        }
    }
    if (thread_count_ == 0) return false;
    running_ = true;
    if (stats != nullptr) stats->used = true;
    plan(slot);
    all_loaded_ = slot.last;
    for (int i = 1; i < kSlots && !all_loaded_; ++i)
        load_next();
    return true;
}

LzhByteSource ParallelSearch::rest_source() {
    return LzhByteSource{this, read_rest};
}

uint32_t ParallelSearch::read_rest(void* context, uint8_t* dest, uint32_t max) {
    auto& p = *static_cast<ParallelSearch*>(context);
    const size_t at = p.read_at_;
    size_t n = 0;
    if (!p.running_) {
        if (at >= p.held_end_) return static_cast<uint32_t>(p.read_source(dest, max));
        n = p.held_end_ - at < max ? p.held_end_ - at : max;
        std::memcpy(dest, p.slots_[0].data + at, n);
    } else {
        // The batch being parsed, else the next: the parse's reads run at most 8448 bytes
        // ahead of it, and a batch holds that much more than its segments.
        for (int i = 0; i < 2; ++i) {
            const Slot& s = p.slots_[(p.current_ + i) % kSlots];
            if (s.data == nullptr || at < s.input.base || (at + max > s.input.end && !s.last))
                continue;
            n = s.input.end - at < max ? s.input.end - at : max;
            std::memcpy(dest, s.data + (at - s.input.base), n);
            break;
        }
    }
    p.read_at_ += n;
    return static_cast<uint32_t>(n);
}

bool ParallelSearch::next_span(const uint32_t** results, size_t* begin, size_t* end) {
    Slot* slot = &slots_[current_];
    if (slot->handed == slot->segments) {
        if (slot->last) return false;
        current_ = (current_ + 1) % kSlots;
        slot = &slots_[current_];
        // Every search of the old one is over: it takes the next batch.
        if (!all_loaded_) load_next();
        if (slot->segments == 0) return false;
    }
    const int k = slot->handed++;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        job_done_.wait(lock, [slot, k] { return slot->checked > k; });
    }
    *begin = slot->first + k * segment_;
    *end = *begin + segment_ < slot->span_end ? *begin + segment_ : slot->span_end;
    *results = slot->results + (*begin - slot->first);
    return true;
}
