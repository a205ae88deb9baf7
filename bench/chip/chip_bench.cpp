// Chip samples per second of the two frame renderers at 44100 Hz, with every generator busy:
// three tones, noise on all channels, the envelope on B, and writes spread over the frame.
#include "engine/chip.h"
#include "engine/session.h"

#include <benchmark/benchmark.h>

namespace {

void StartBusySong(int32_t stereo) {
    session.SBRate = 44100;
    session.SBStereo = stereo;
    session.SBOversample = 1;
    session.channelmask = 0xC6;
    SetupSession();
    ResetNoiseSeed();
    ResetChip();
    // A frame's fourteen registers at its start, as the register-dump players queue them.
    const uint8_t frame[14] = {0x1C, 0x01, 0x8E, 0x00, 0x47, 0x02, 0x03,
                               0x00, 0x0F, 0x10, 0x0C, 0x20, 0x00, 0x0E};
    for (uint8_t r = 0; r < 14; ++r)
        AppendEvent(r, frame[r], 0);
    AppendEvent(13, 255, 0); // later frames: the envelope runs on
    // And timed writes through the frame: volume steps on A and C, a pitch change on B.
    for (uint32_t k = 1; k < 32; ++k) {
        const uint32_t stamp = k * (kFrameTicks / 32);
        AppendEvent(8, static_cast<uint8_t>(15 - k % 8), stamp);
        AppendEvent(10, static_cast<uint8_t>(8 + k % 8), stamp);
        AppendEvent(2, static_cast<uint8_t>(0x80 + k), stamp);
    }
}

void BM_RenderChipStereo(benchmark::State& state) {
    StartBusySong(1);
    for (auto _ : state) {
        RenderChipStereo();
        benchmark::DoNotOptimize(session.chipbuffer.data());
    }
    state.SetItemsProcessed(state.iterations() * session.SBSamples);
    FreeSession();
}
BENCHMARK(BM_RenderChipStereo);

void BM_RenderChipMono(benchmark::State& state) {
    StartBusySong(0);
    for (auto _ : state) {
        RenderChipMono();
        benchmark::DoNotOptimize(session.chipbuffer.data());
    }
    state.SetItemsProcessed(state.iterations() * session.SBSamples);
    FreeSession();
}
BENCHMARK(BM_RenderChipMono);

} // namespace
