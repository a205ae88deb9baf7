// One chip pass for four outputs: RenderFrame with stems on (the mix and channels A, B and C
// alone, each converted with its own smoothing) beside the plain RenderFrame, in capture mode
// at 44100 Hz, on a busy register script and on a real PSG tune of the corpus. The goal: the
// four outputs cost at most twice the plain render. Real time is 50 frames/s.
#include "bench/support/tune_frames.h"
#include "engine/capture.h"
#include "engine/chip.h"
#include "engine/render.h"
#include "engine/session.h"
#include "engine/stems.h"
#include "engine/waveout.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using benchtune::NullSink;

// state.range(0): 1 stems on; state.range(1): the format, 0 16-bit stereo, 1 8-bit mono.
struct Capture {
    NullSink mix, channel[kStemChannels];
    Capture(bool stems, int64_t format) {
        session.SBStereo = format == 0 ? 1 : 0;
        session.SB16Bits = format == 0 ? 1 : 0;
        session.SBRate = 44100;
        session.SBOversample = 1;
        session.maxpacket = 32;
        session.channelmask = 0xC6;
        session.framesink = &mix;
        SetupSession();
        ResetNoiseSeed();
        ResetChip();
        OpenWaveOutput();
        FrameSink* const sinks[kStemChannels] = {&channel[0], &channel[1], &channel[2]};
        if (stems) BeginStems(sinks);
    }
    ~Capture() {
        EndStems();
        session.stopflag = 1;
        WaitWaveOutputEnd();
        session.stopflag = 0;
        FreeSession();
        session.framesink = nullptr;
    }
};

void Label(benchmark::State& state) {
    state.SetLabel(std::string(state.range(0) ? "stems (4 outputs)" : "plain") +
                   (state.range(1) == 0 ? ", 16-bit stereo" : ", 8-bit mono"));
}

void BM_BusyScript(benchmark::State& state) {
    Capture capture(state.range(0) != 0, state.range(1));
    uint32_t f = 0;
    for (auto _ : state) {
        benchtune::QueueBusyFrame(f);
        RenderFrame();
        ++f;
    }
    state.counters["x realtime"] =
        benchmark::Counter(static_cast<double>(f) / 50.0, benchmark::Counter::kIsRate);
    Label(state);
}
BENCHMARK(BM_BusyScript)->ArgsProduct({{0, 1}, {0, 1}});

using benchtune::Frames;
using benchtune::ReadPsg;

// A whole tune, as ovix-play renders it: state.range(2) 0 airrr17_GOLD_AXE.psg (258 s), 1
// airrr17_Dizzy_X.psg (177 s).
void BM_PsgTune(benchmark::State& state) {
    static const Frames tunes[2] = {
        ReadPsg(std::string(OVIX_CORPUS_DIR) + "/psg/airrr17_GOLD_AXE.psg"),
        ReadPsg(std::string(OVIX_CORPUS_DIR) + "/psg/airrr17_Dizzy_X.psg")};
    const Frames& frames = tunes[state.range(2)];
    if (frames.empty()) {
        state.SkipWithError("no corpus tune");
        return;
    }
    for (auto _ : state) {
        Capture capture(state.range(0) != 0, state.range(1));
        for (const auto& frame : frames) {
            for (const auto& [r, v] : frame)
                AppendEvent(r, v, 0);
            RenderFrame();
        }
    }
    state.counters["x realtime"] = benchmark::Counter(
        static_cast<double>(frames.size()) / 50.0, benchmark::Counter::kIsIterationInvariantRate);
    Label(state);
}
BENCHMARK(BM_PsgTune)->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace
