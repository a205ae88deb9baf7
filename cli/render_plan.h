// One render plan per song: which frames of the song's full render reach the outputs, and
// how its end fades. The one place where slicing and fading happen, for every output.
#pragma once

#include "cli/options.h"
#include "engine/capture.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

struct RenderPlan {
    uint64_t start = 0;        // first frame written
    uint64_t end = UINT64_MAX; // first frame not written (UINT64_MAX: the song's end)
    uint64_t fadeframes = 0;   // the last this many frames written fade out (0: none)
    bool Plain() const { return start == 0 && end == UINT64_MAX && fadeframes == 0; }
};

// The plan the options ask for (the same for every song).
RenderPlan PlanFromOptions(const PlayOptions& options);

// Sample layout of the output, for the fade.
struct SampleFormat {
    bool bits16 = true;
    uint16_t channels = 2;
};

// Applies a plan to the frames of one song at a time, passing the chosen ones (faded where
// the plan says) to inner. Every frame of the song is still rendered, from its start: the
// chip, noise and smoothing state at the slice are exactly those of the full render. At the
// plan's end it ends the song through stop. A fade needs no length known in advance: the
// last fadeframes frames are held back and faded when the song ends (one pass, so the run's
// state, such as the noise seed of the next song, is that of a plain run). Playback thread.
class PlanSink final : public FrameSink {
  public:
    PlanSink(FrameSink& inner, SampleFormat format, std::function<void()> stop);
    // Before each song.
    void BeginSong(const RenderPlan& plan);
    bool WriteFrame(const uint8_t* bytes, size_t count) override;
    // After each song: the held frames, faded, go on to inner.
    void EndSong();
    uint64_t SongFrames() const { return seen_.load(); } // frames the song rendered so far

  private:
    void Fade(uint8_t* bytes, size_t count, double from, double span) const;

    FrameSink& inner_;
    SampleFormat format_;
    std::function<void()> stop_;
    RenderPlan plan_;
    std::deque<std::vector<uint8_t>> held_; // the last frames of the slice, up to fadeframes
    std::atomic<uint64_t> seen_{0};
};

// Gain of the fade at x, the share of the fade gone (0 to 1): a half cosine from 1 to 0, so the
// level leaves and reaches its ends with no corner (no click).
double FadeGain(double x);
