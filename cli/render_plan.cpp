#include "cli/render_plan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

RenderPlan PlanFromOptions(const PlayOptions& options) {
    RenderPlan plan;
    plan.start = options.startframe;
    if (options.endframe != 0) plan.end = options.endframe;
    if (options.lengthframes != 0) plan.end = plan.start + options.lengthframes;
    plan.fadeframes = options.fadeframes;
    return plan;
}

double FadeGain(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return 0.5 * (1.0 + std::cos(std::numbers::pi * x));
}

PlanSink::PlanSink(FrameSink& inner, SampleFormat format, std::function<void()> stop)
    : inner_(inner), format_(format), stop_(std::move(stop)) {}

void PlanSink::BeginSong(const RenderPlan& plan) {
    plan_ = plan;
    seen_ = 0;
    held_.clear();
}

bool PlanSink::WriteFrame(const uint8_t* bytes, size_t count) {
    const uint64_t frame = seen_.fetch_add(1);
    if (frame < plan_.start) return true; // rendered for its state, not written
    if (frame >= plan_.end) {
        if (stop_) stop_();
        return true;
    }
    if (plan_.fadeframes == 0) return inner_.WriteFrame(bytes, count);
    bool ok = true;
    if (held_.size() == plan_.fadeframes) {
        ok = inner_.WriteFrame(held_.front().data(), held_.front().size());
        held_.pop_front();
    }
    held_.emplace_back(bytes, bytes + count);
    return ok;
}

void PlanSink::EndSong() {
    // A slice shorter than the fade fades over its whole length.
    const double frames = static_cast<double>(held_.size());
    double at = 0;
    for (std::vector<uint8_t>& f : held_) {
        Fade(f.data(), f.size(), at, frames);
        (void)inner_.WriteFrame(f.data(), f.size()); // a failure is kept by the writer
        at += 1;
    }
    held_.clear();
}

// Each sample moves toward the output's silence, the lowest level (0 for 8-bit, -32768 for
// 16-bit: the chip's output never goes below it), by the gain at its own instant; the last
// sample is silence. from and span: the frame's place in the fade and the fade's length.
void PlanSink::Fade(uint8_t* bytes, size_t count, double from, double span) const {
    const size_t width = format_.bits16 ? 2 : 1;
    const size_t stride = width * format_.channels;
    const size_t samples = count / stride;
    const double total = span * static_cast<double>(samples);
    for (size_t i = 0; i < samples; ++i) {
        const double at = from * static_cast<double>(samples) + static_cast<double>(i) + 1.0;
        const double gain = FadeGain(at / total);
        for (size_t c = 0; c < format_.channels; ++c) {
            uint8_t* s = bytes + i * stride + c * width;
            if (width == 1) {
                s[0] = static_cast<uint8_t>(std::lround(s[0] * gain));
            } else {
                const int v = static_cast<int16_t>(s[0] | s[1] << 8);
                const long faded = std::lround((v + 32768) * gain) - 32768;
                const auto u = static_cast<uint16_t>(static_cast<int16_t>(faded));
                s[0] = static_cast<uint8_t>(u & 0xFF);
                s[1] = static_cast<uint8_t>(u >> 8);
            }
        }
    }
}
