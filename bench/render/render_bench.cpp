// RenderFrame in capture mode, 16-bit stereo at 44100 Hz: a busy register script (all fourteen
// registers every frame, tones, noise and envelope), and a real PSG tune of the corpus beside
// the literal reading of the same rules (bench/render/literal_chip.h), the plain way to do the
// same work. Real time is 50 frames/s.
#include "bench/render/literal_chip.h"
#include "engine/capture.h"
#include "engine/chip.h"
#include "engine/render.h"
#include "engine/session.h"
#include "engine/waveout.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// Discards the frames: the benchmark measures the renderer alone.
struct NullSink final : FrameSink {
    bool WriteFrame(const uint8_t* bytes, size_t count) override {
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(count);
        return true;
    }
};

void StartCapture(NullSink& sink) {
    session.SBStereo = 1;
    session.SB16Bits = 1;
    session.SBRate = 44100;
    session.SBOversample = 1;
    session.maxpacket = 32;
    session.channelmask = 0xC6;
    session.framesink = &sink;
    SetupSession();
    ResetNoiseSeed();
    ResetChip();
    OpenWaveOutput();
}

void EndCapture() {
    session.stopflag = 1;
    WaitWaveOutputEnd();
    session.stopflag = 0;
    FreeSession();
    session.framesink = nullptr;
}

void BM_RenderFrameCapture(benchmark::State& state) {
    NullSink sink;
    StartCapture(sink);
    uint32_t f = 0;
    for (auto _ : state) {
        // Fourteen writes spread over the frame, as an AZX tune stamps them.
        for (uint8_t r = 0; r < 14; ++r) {
            const uint8_t v = static_cast<uint8_t>(f * 7 + r * 31);
            AppendEvent(r,
                        r == 7    ? 0x30
                        : r == 13 ? (f % 64 == 0 ? 0x0E : v & 0x0F)
                                  : v,
                        r * 5000u);
        }
        RenderFrame();
        ++f;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(f), benchmark::Counter::kIsRate);
    state.counters["x realtime"] =
        benchmark::Counter(static_cast<double>(f) / 50.0, benchmark::Counter::kIsRate);
    EndCapture();
}
BENCHMARK(BM_RenderFrameCapture);

// The frames of a PSG file, each its (register, value) writes, pauses as empty frames.
using Frames = std::vector<std::vector<std::pair<uint8_t, uint8_t>>>;

Frames ReadPsg(const std::string& path) {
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

const Frames& Tune() {
    static const Frames frames =
        ReadPsg(std::string(OVIX_CORPUS_DIR) + "/psg/airrr17_GOLD_AXE.psg");
    return frames;
}

void Report(benchmark::State& state, size_t frames) {
    const double samples = static_cast<double>(frames) * (44100 / 50 + 1);
    state.counters["ns/sample"] =
        benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
    state.counters["x realtime"] = benchmark::Counter(
        static_cast<double>(frames) / 50.0, benchmark::Counter::kIsIterationInvariantRate);
}

// The whole tune (258 s, 12,900 frames) through RenderFrame, as ovix-play --wav renders it.
void BM_RenderPsgCapture(benchmark::State& state) {
    const Frames& frames = Tune();
    if (frames.empty()) {
        state.SkipWithError("no corpus tune");
        return;
    }
    NullSink sink;
    for (auto _ : state) {
        StartCapture(sink);
        for (const auto& frame : frames) {
            for (const auto& [r, v] : frame)
                AppendEvent(r, v, 0);
            RenderFrame();
        }
        EndCapture();
    }
    Report(state, frames.size());
}
BENCHMARK(BM_RenderPsgCapture)->Unit(benchmark::kMillisecond);

// The same tune through the literal reading and the plain frame steps.
void BM_LiteralPsgCapture(benchmark::State& state) {
    const Frames& frames = Tune();
    if (frames.empty()) {
        state.SkipWithError("no corpus tune");
        return;
    }
    std::vector<uint16_t> chip;
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        literal::RefChip ref;
        literal::RefFrame steps;
        ref.Reset(44100, 44100 / 50 + 1, 16838);
        for (const auto& frame : frames) {
            for (const auto& [r, v] : frame)
                AppendEvent(r, v, 0);
            ref.Render(chip, true, 0xC6);
            ClearEvents();
            steps.Convert(chip, true, true, bytes);
            benchmark::DoNotOptimize(bytes.data());
        }
    }
    Report(state, frames.size());
}
BENCHMARK(BM_LiteralPsgCapture)->Unit(benchmark::kMillisecond);

} // namespace
