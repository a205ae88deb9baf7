// The hq renderer: chip ticks, band-limited steps, DC removal, PCM.
//
// The chip's output is a staircase that changes only at its ticks. Low-passing that staircase
// and sampling it at the output rate is the sum, over its steps, of each step's height times
// the filter's step response at the sample's distance from the step. So each change adds its
// height to a running level from the first sample at or after it, and the step response minus
// a unit step (nonzero within kHqDelay samples of the change) to the samples around it; the cost
// follows the number of changes, not the tick rate, and every step sits at its exact time.
#include "engine/render_hq.h"

#include "engine/chip.h"
#include "engine/session.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr int kHalf = kHqDelay;
constexpr int kTaps = 2 * kHalf;
constexpr int kPhases = 256;
// Pass band to 0.408 of the output rate (18 kHz at 44.1 kHz), stop band from 0.5: the cut-off
// between them, and the Kaiser window's beta for 90 dB and more.
constexpr double kCutoff = 0.454;
constexpr double kBeta = 9.5;

// residual[p][i]: the low-pass's step response minus a unit step, at the distance
// i - kHalf + p / kPhases (output samples) from the step; kPhases + 1 rows, for interpolation.
std::vector<float> residual;
std::once_flag residualbuilt;

double BesselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 60; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < 1e-17 * sum) break;
    }
    return sum;
}

double Impulse(double t) {
    const double x = 2 * kCutoff * t;
    const double sinc = std::abs(x) < 1e-12 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
    const double r = t / kHalf;
    const double window = std::abs(r) >= 1 ? 0.0 : BesselI0(kBeta * std::sqrt(1 - r * r));
    return 2 * kCutoff * sinc * window;
}

void BuildResidual() {
    // The step response on a grid of 1 / kPhases from -kHalf, by Simpson's rule per interval,
    // scaled so that it ends at exactly 1 (no gain at DC).
    const int points = kTaps * kPhases + 1;
    const double step = 1.0 / kPhases;
    std::vector<double> s(static_cast<size_t>(points), 0.0);
    for (int k = 1; k < points; ++k) {
        const double a = -kHalf + (k - 1) * step, b = a + step;
        s[k] = s[k - 1] + (Impulse(a) + 4 * Impulse((a + b) / 2) + Impulse(b)) * step / 6;
    }
    const double total = s[points - 1];
    residual.assign(static_cast<size_t>((kPhases + 1) * kTaps), 0.0f);
    for (int p = 0; p <= kPhases; ++p)
        for (int i = 0; i < kTaps; ++i) {
            const int k = i * kPhases + p; // distance i - kHalf + p / kPhases
            // The unit step by the tap, not the distance: row kPhases is the limit of the
            // rows before it, so that interpolating towards it never crosses the step.
            const double unit = i >= kHalf ? 1.0 : 0.0;
            residual[static_cast<size_t>(p * kTaps + i)] = static_cast<float>(s[k] / total - unit);
        }
}

struct HqState {
    bool active = false;
    bool stereo = false;
    int32_t samples = 0;         // per frame
    uint32_t tickstep = 0;       // tone ticks per output sample, 16.16 (the default mode's toneinc)
    uint32_t phase = 0;          // 16.16 time past the last tick at the frame's start
    size_t maxticks = 0;         // per frame
    std::vector<ChipEdge> edges; // one frame's changes of the chip's output
    uint16_t last[2] = {0, 0};   // the chip's output before this frame's first tick
    // Sample k of these is output sample k - kHalf of the frame: the steps' shapes, and the
    // heights that join the running level there.
    std::vector<float> shape[2];
    std::vector<int32_t> height[2];
    int32_t level[2] = {0, 0};
    double highpass = 1.0; // coefficient of the 5 Hz high-pass
    double hpin[2] = {0, 0}, hpout[2] = {0, 0};
};

HqState hq;

struct DueContext {
    uint64_t first;      // 16.16 time of the frame's first tick
    uint64_t frameunits; // SBSamples * tickstep
};

// The first tick before which an event stamped `stamp` is applied: the first whose time, as a
// fraction of the frame, lies past the stamp's (71680 ticks a frame).
size_t DueTick(uint32_t stamp, size_t n, const void* context) {
    const DueContext& d = *static_cast<const DueContext*>(context);
    const uint64_t x = uint64_t{stamp} * d.frameunits;
    const uint64_t start = d.first * kFrameTicks;
    if (start > x) return 0;
    const uint64_t r = (x - start) / (uint64_t{65536} * kFrameTicks) + 1;
    return static_cast<size_t>(std::min<uint64_t>(r, n));
}

// One change of height delta[c] at frame time t (output samples from the frame's start).
void AddStep(double t, const int32_t* delta, int channels) {
    const double at = t - 1 + kHalf; // sample j of the frame stands at time j + 1
    const double c = std::ceil(at);
    const double fraction = (c - at) * kPhases;
    int p = static_cast<int>(fraction);
    if (p >= kPhases) p = kPhases - 1;
    const float alpha = static_cast<float>(fraction - p);
    const float* __restrict row0 = residual.data() + static_cast<size_t>(p) * kTaps;
    const float* __restrict row1 = row0 + kTaps;
    float shape[kTaps];
    for (int i = 0; i < kTaps; ++i)
        shape[i] = row0[i] + alpha * (row1[i] - row0[i]);
    const size_t base = static_cast<size_t>(c) - kHalf;
    for (int ch = 0; ch < channels; ++ch) {
        if (delta[ch] == 0) continue;
        hq.height[ch][static_cast<size_t>(c)] += delta[ch];
        const float h = static_cast<float>(delta[ch]);
        float* __restrict out = hq.shape[ch].data() + base;
        for (int i = 0; i < kTaps; ++i)
            out[i] += h * shape[i];
    }
}

// Rounded to the nearest (halves away from 0) and held to 16 bits.
inline int32_t Clamp16(double y) {
    if (y >= 32767) return 32767;
    if (y <= -32768) return -32768;
    return static_cast<int32_t>(y + (y >= 0 ? 0.5 : -0.5));
}

inline uint8_t* PutSample(uint8_t* out, int32_t s, bool bits16) {
    if (bits16) {
        const uint16_t w = static_cast<uint16_t>(s);
        const uint8_t pair[2] = {static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8)};
        std::memcpy(out, pair, 2);
        return out + 2;
    }
    *out = static_cast<uint8_t>((s + 32768) >> 8);
    return out + 1;
}

} // namespace

bool HqActive() {
    return hq.active;
}

void ResetHq() {
    hq.active = session.quality.load() == kQualityHq && session.SBSamples > 0;
    if (!hq.active) return;
    std::call_once(residualbuilt, BuildResidual);
    int32_t rate = session.SBRate.load();
    if (rate < 50) rate = 50;
    hq.stereo = session.SBStereo.load() == 1;
    hq.samples = session.SBSamples;
    const double clock = std::min(chipmodel.clock, kMaxChipClock);
    hq.tickstep = static_cast<uint32_t>(clock / 8.0 / rate * 65536.0);
    hq.phase = 0;
    const uint64_t ticks = uint64_t{static_cast<uint32_t>(hq.samples)} * hq.tickstep / 65536 + 2;
    hq.maxticks = static_cast<size_t>(ticks);
    hq.edges.assign(hq.maxticks, ChipEdge{});
    hq.last[0] = hq.last[1] = 0;
    const size_t span = static_cast<size_t>(hq.samples) + 2 * kHalf;
    for (int ch = 0; ch < 2; ++ch) {
        hq.shape[ch].assign(span, 0.0f);
        hq.height[ch].assign(span, 0);
        hq.level[ch] = 0;
        hq.hpin[ch] = hq.hpout[ch] = 0;
    }
    hq.highpass = 1.0 / (1.0 + 2 * M_PI * 5.0 / rate);
}

void RenderFrameHq() {
    const bool stereo = hq.stereo;
    const int channels = stereo ? 2 : 1;
    const size_t samples = static_cast<size_t>(hq.samples);
    const uint64_t frameunits = uint64_t{samples} * hq.tickstep;
    const uint64_t first = 65536 - hq.phase; // (0, 65536]
    size_t n = frameunits >= first ? static_cast<size_t>((frameunits - first) / 65536 + 1) : 0;
    n = std::min(n, hq.maxticks);
    hq.phase = static_cast<uint32_t>((hq.phase + frameunits) % 65536);

    const DueContext due{first, frameunits};
    const size_t edges = RenderChipEdges(n, stereo, DueTick, &due, hq.edges.data(), hq.last);

    // Each change of the chip's output, at its tick's time.
    const double perunit = 1.0 / hq.tickstep;
    for (size_t e = 0; e < edges; ++e) {
        const ChipEdge& edge = hq.edges[e];
        const int32_t delta[2] = {edge.left, edge.right};
        AddStep(static_cast<double>(first + uint64_t{edge.sample} * 65536) * perunit, delta,
                channels);
    }

    // The frame's samples, kHalf behind the chip; the rest moves to the front for the next one.
    uint8_t* out = session.framebytes.data();
    const bool bits16 = session.SB16Bits.load() != 0;
    const size_t span = samples + 2 * kHalf;
    const double a = hq.highpass;
    // Both channels side by side, so that the high-pass chains of the two overlap.
    const float* shape[2] = {hq.shape[0].data(), hq.shape[1].data()};
    const int32_t* height[2] = {hq.height[0].data(), hq.height[1].data()};
    int32_t level[2] = {hq.level[0], hq.level[1]};
    double in[2] = {hq.hpin[0], hq.hpin[1]}, y[2] = {hq.hpout[0], hq.hpout[1]};
    for (size_t k = 0; k < samples; ++k)
        for (int ch = 0; ch < channels; ++ch) {
            level[ch] += height[ch][k];
            const double x = level[ch] + static_cast<double>(shape[ch][k]);
            y[ch] = a * y[ch] + a * (x - in[ch]);
            in[ch] = x;
            out = PutSample(out, Clamp16(y[ch]), bits16);
        }
    for (int ch = 0; ch < channels; ++ch) {
        if (std::abs(y[ch]) < 1e-20) y[ch] = 0; // no subnormals in a long silence
        hq.level[ch] = level[ch];
        hq.hpin[ch] = in[ch];
        hq.hpout[ch] = y[ch];
    }
    for (int ch = 0; ch < channels; ++ch) {
        float* s = hq.shape[ch].data();
        int32_t* h = hq.height[ch].data();
        std::memmove(s, s + samples, (span - samples) * sizeof(float));
        std::memmove(h, h + samples, (span - samples) * sizeof(int32_t));
        std::fill(s + (span - samples), s + span, 0.0f);
        std::fill(h + (span - samples), h + span, 0);
    }
}
