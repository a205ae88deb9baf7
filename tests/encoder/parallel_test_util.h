// The parallel match search at small sizes, for the tests: inputs of a few hundred KiB then
// cross several segments and batches.
#pragma once

#include "tarnok/encoder.h"
#include "tarnok/parallel_search.h"

#include <cstdint>
#include <vector>

inline LzhParallelTuning small_parallel_tuning() {
    LzhParallelTuning t;
    t.min_input = 32768;
    t.segment = 65536;
    t.warmup = 32768;
    t.checkpoint = 16384;
    t.batch = 131072; // two segments
    t.tail = 16384;
    t.threads = 3;
    return t;
}

// Sets the tuning for the life of the scope and collects the statistics of each encode.
struct ParallelScope {
    LzhParallelTuning saved = lzh_parallel_tuning();
    LzhParallelStats stats;
    explicit ParallelScope(const LzhParallelTuning& tuning = small_parallel_tuning()) {
        lzh_parallel_tuning() = tuning;
        lzh_parallel_stats() = &stats;
    }
    ~ParallelScope() {
        lzh_parallel_tuning() = saved;
        lzh_parallel_stats() = nullptr;
    }
    ParallelScope(const ParallelScope&) = delete;
    ParallelScope& operator=(const ParallelScope&) = delete;
};

// The stream of the one-thread search.
inline std::vector<uint8_t> one_thread_stream(const std::vector<uint8_t>& data) {
    LzhParallelTuning tuning = lzh_parallel_tuning();
    tuning.threads = 1;
    const ParallelScope scope(tuning);
    return lzh_encode_buffer(data.data(), data.size());
}
