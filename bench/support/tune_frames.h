// What the render benchmarks feed the engine (a PSG file's frames, a busy frame of fourteen
// writes spread over it) and where its frames go.
#pragma once

#include "engine/capture.h"
#include "engine/session.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace benchtune {

// Takes the frames and drops them: the benchmark measures the renderer alone.
struct NullSink final : FrameSink {
    bool WriteFrame(const uint8_t* bytes, size_t count) override {
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(count);
        return true;
    }
};

// The frames of a PSG file, each its (register, value) writes, pauses as empty frames.
using Frames = std::vector<std::vector<std::pair<uint8_t, uint8_t>>>;

inline Frames ReadPsg(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>()};
    Frames frames;
    for (size_t p = 16; p < b.size();) {
        if (b[p] == 0xFF) {
            frames.emplace_back();
            ++p;
        } else if (b[p] == 0xFE && p + 1 < b.size()) {
            frames.resize(frames.size() + 4u * b[p + 1]);
            p += 2;
        } else if (b[p] <= 0x10 && p + 1 < b.size()) {
            if (!frames.empty()) frames.back().emplace_back(b[p], b[p + 1]);
            p += 2;
        } else {
            ++p;
        }
    }
    return frames;
}

// Frame f of the busy script: fourteen writes spread over the frame, as an AZX tune stamps
// them, every generator heard (the worst case of the chip's run loop).
inline void QueueBusyFrame(uint32_t f) {
    for (uint8_t r = 0; r < 14; ++r) {
        const uint8_t v = static_cast<uint8_t>(f * 7 + r * 31);
        AppendEvent(r, r == 7 ? 0x30 : r == 13 ? (f % 64 == 0 ? 0x0E : v & 0x0F) : v, r * 5000u);
    }
}

} // namespace benchtune
