// RenderFrame in capture mode, 16-bit stereo at 44100 Hz: a busy register script (all fourteen
// registers every frame, tones, noise and envelope), and a real PSG tune of the corpus beside
// the literal reading of the same rules (bench/render/literal_chip.h), the plain way to do the
// same work. Real time is 50 frames/s.
#include "bench/render/literal_chip.h"
#include "bench/support/tune_frames.h"
#include "engine/capture.h"
#include "engine/chip.h"
#include "engine/render.h"
#include "engine/render_hq.h"
#include "engine/session.h"
#include "engine/waveout.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using benchtune::NullSink;

void StartCapture(FrameSink& sink, int32_t quality = kQualityDefault, int32_t stereo = 1) {
    session.SBStereo = stereo;
    session.SB16Bits = 1;
    session.SBRate = 44100;
    session.SBOversample = 1;
    session.maxpacket = 32;
    session.channelmask = stereo == 1 ? 0xC6 : 0x80;
    session.quality = quality;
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
    session.quality = kQualityDefault;
}

void BM_RenderFrameCapture(benchmark::State& state) {
    NullSink sink;
    StartCapture(sink);
    uint32_t f = 0;
    for (auto _ : state) {
        benchtune::QueueBusyFrame(f);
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

using benchtune::Frames;
using benchtune::ReadPsg;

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

// The whole tune (258 s, 12,900 frames) through RenderFrame, as ovix-play --wav renders it;
// argument 1: in hq.
void BM_RenderPsgCapture(benchmark::State& state) {
    const Frames& frames = Tune();
    if (frames.empty()) {
        state.SkipWithError("no corpus tune");
        return;
    }
    NullSink sink;
    for (auto _ : state) {
        StartCapture(sink, static_cast<int32_t>(state.range(0)));
        for (const auto& frame : frames) {
            for (const auto& [r, v] : frame)
                AppendEvent(r, v, 0);
            RenderFrame();
        }
        EndCapture();
    }
    Report(state, frames.size());
}
BENCHMARK(BM_RenderPsgCapture)
    ->Arg(kQualityDefault)
    ->Arg(kQualityHq)
    ->Unit(benchmark::kMillisecond);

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

// The two modes' sound, 16-bit mono at 44.1 kHz, channel A at full volume with its tone alone:
// 3 s of a tone of the given period, the first 0.5 s left out (the high-pass settles).
std::vector<double> Tone(int32_t quality, uint16_t period) {
    MemoryFrameSink sink;
    StartCapture(sink, quality, 0);
    AppendEvent(7, 0x3E, 0);
    AppendEvent(8, 15, 0);
    AppendEvent(0, static_cast<uint8_t>(period & 0xFF), 0);
    AppendEvent(1, static_cast<uint8_t>(period >> 8), 0);
    for (int f = 0; f < 150; ++f)
        RenderFrame();
    EndCapture();
    std::vector<double> x;
    for (size_t k = 2 * 22050; k + 1 < sink.bytes.size() / 2 && x.size() < (1u << 16); ++k)
        x.push_back(static_cast<int16_t>(sink.bytes[2 * k] | sink.bytes[2 * k + 1] << 8));
    return x;
}

// Power per bin (1 / 65536 of 44.1 kHz apart) of the Blackman-Harris-windowed stretch, its mean
// taken out: 92 dB side lobes, enough for the 80 dB figures asked of hq.
std::vector<double> Spectrum(std::vector<double> x) {
    const size_t n = x.size();
    double mean = 0;
    for (double v : x)
        mean += v / static_cast<double>(n);
    std::vector<std::complex<double>> a(n);
    for (size_t k = 0; k < n; ++k) {
        const double t = 2 * M_PI * static_cast<double>(k) / static_cast<double>(n);
        const double w =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        a[k] = (x[k] - mean) * w;
    }
    for (size_t i = 1, j = 0; i < n; ++i) { // radix-2, in place
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k, w *= step) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
    std::vector<double> p(n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        p[k] = std::norm(a[k]);
    return p;
}

double Hz(size_t bin) {
    return static_cast<double>(bin) * 44100.0 / 65536.0;
}

double BandEnergy(const std::vector<double>& p) {
    double e = 0;
    for (size_t k = 0; k < p.size(); ++k)
        if (Hz(k) >= 20 && Hz(k) <= 20000) e += p[k];
    return e;
}

// The energy from 20 Hz to 20 kHz of a period-4 tone (27.7 kHz, above the output's Nyquist
// frequency) below that of a full-scale in-band tone (period 100), per mode; an output of
// nothing but 0 reads -999.
void BM_AliasAboveNyquist(benchmark::State& state) {
    const int32_t quality = static_cast<int32_t>(state.range(0));
    double db = 0;
    for (auto _ : state) {
        const double ref = BandEnergy(Spectrum(Tone(quality, 100)));
        const double alias = BandEnergy(Spectrum(Tone(quality, 4)));
        db = alias > 0 ? 10 * std::log10(alias / ref) : -999;
    }
    state.counters["alias dB"] = db;
}
BENCHMARK(BM_AliasAboveNyquist)->Arg(kQualityDefault)->Arg(kQualityHq)->Iterations(1);

// A 4.4 kHz square (period 25): the strongest component below 20 kHz that is not one of its odd
// harmonics (nor their images), below the fundamental, per mode.
void BM_SquareSpurs(benchmark::State& state) {
    const int32_t quality = static_cast<int32_t>(state.range(0));
    double db = 0;
    for (auto _ : state) {
        const std::vector<double> p = Spectrum(Tone(quality, 25));
        const double f0 = 44100.0 / (50 / (329426.0 / 65536)); // 50 ticks a period: 4433.5 Hz
        double peak = 0, spur = 0;
        for (size_t k = 1; k < p.size(); ++k) {
            if (Hz(k) < 20 || Hz(k) >= 20000) continue;
            bool harmonic = false;
            for (int h = 1; h < 40 && !harmonic; h += 2) {
                const double at = std::fmod(h * f0, 44100.0);
                for (double image : {at, 44100.0 - at})
                    harmonic |= std::abs(Hz(k) - image) < 8 * 44100.0 / 65536;
            }
            if (std::abs(Hz(k) - f0) < 8 * 44100.0 / 65536) peak = std::max(peak, p[k]);
            if (!harmonic) spur = std::max(spur, p[k]);
        }
        db = 10 * std::log10(spur / peak);
    }
    state.counters["spur dB"] = db;
}
BENCHMARK(BM_SquareSpurs)->Arg(kQualityDefault)->Arg(kQualityHq)->Iterations(1);

} // namespace
