// RenderFrame in capture mode, 16-bit stereo at 44100 Hz, with a busy register script (all
// fourteen registers every frame, tones, noise and envelope). Real time is 50 frames/s.
#include "engine/capture.h"
#include "engine/chip.h"
#include "engine/render.h"
#include "engine/session.h"
#include "engine/waveout.h"

#include <benchmark/benchmark.h>

namespace {

// Discards the frames: the benchmark measures the renderer alone.
struct NullSink final : FrameSink {
    bool WriteFrame(const uint8_t* bytes, size_t count) override {
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(count);
        return true;
    }
};

void BM_RenderFrameCapture(benchmark::State& state) {
    NullSink sink;
    session.SBStereo = 1;
    session.SB16Bits = 1;
    session.SBRate = 44100;
    session.SBOversample = 1;
    session.maxpacket = 32;
    session.channelmask = 0xC6;
    session.framesink = &sink;
    SetupSession();
    ResetChip();
    OpenWaveOutput();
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
    session.stopflag = 1;
    WaitWaveOutputEnd();
    session.stopflag = 0;
    FreeSession();
    session.framesink = nullptr;
}
BENCHMARK(BM_RenderFrameCapture);

} // namespace
