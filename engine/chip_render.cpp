// The per-sample chip: events at their stamps, counters, envelope, noise, tones and the mixer,
// into session.chipbuffer. Integers only; nothing is allocated.
//
// The frame is cut at the samples where queued events fall due; between two such samples no
// register changes, so the chip runs there from locals. A generator whose passes are heard is
// followed from pass to pass, the output held in between; one that cannot be heard (its gate
// shut, or its channels silent) is taken over the whole run at once, to the same counter and
// the same number of passes that single steps give. The state after every frame, and every
// word, are the rules' own (tests/chip checks them against a literal reading).
#include "engine/chip.h"

#include "engine/chip_run.h"
#include "engine/session.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

using namespace chiprun; // the run loop, shared with the frame's direct PCM renderer

MixTable mixtable;

// Where the chip's words go: every sample into a buffer, or only the changes.
template <bool Stereo> struct BufferSink {
    uint16_t* out;
    void Put(size_t k, uint32_t left, uint32_t right) {
        if constexpr (Stereo) {
            const uint16_t pair[2] = {static_cast<uint16_t>(left), static_cast<uint16_t>(right)};
            std::memcpy(out + 2 * k, pair, sizeof pair);
        } else {
            out[k] = static_cast<uint16_t>(left);
        }
    }
    void Hold(size_t from, size_t to, uint32_t left, uint32_t right) {
        for (size_t k = from; k < to; ++k)
            Put(k, left, right);
    }
};

struct EdgeSink {
    ChipEdge* edges;
    size_t count;
    uint32_t left, right; // the output as it stands
    void Put(size_t k, uint32_t l, uint32_t r) {
        if (l == left && r == right) return;
        edges[count++] = {static_cast<uint32_t>(k), static_cast<int32_t>(l - left),
                          static_cast<int32_t>(r - right)};
        left = l;
        right = r;
    }
    void Hold(size_t, size_t, uint32_t, uint32_t) {} // the output stands
};

template <bool Stereo> void RenderChip() {
    constexpr size_t kWords = Stereo ? 2 : 1;
    std::vector<uint16_t>& out = session.chipbuffer;

    size_t chipsamples = session.SBSamples > 0 ? static_cast<size_t>(session.SBSamples) : 0;
    chipsamples *= std::max<uint32_t>(session.SBOversample.load(), 1);
    chipsamples = std::min(chipsamples, out.size() / kWords); // never past the buffer
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(chipsamples * kWords), out.end(),
              uint16_t{0});
    BufferSink<Stereo> sink{out.data()};
    RenderSamples<Stereo>(
        sink, chipsamples, [chipsamples](uint32_t stamp) { return DueSample(stamp, chipsamples); },
        mixtable);
}

} // namespace

void RenderChipStereo() {
    RenderChip<true>();
}

void RenderChipMono() {
    RenderChip<false>();
}

void RenderChipSamples(uint16_t* out, size_t n, bool stereo, DueSampleFn due, const void* context) {
    auto at = [due, n, context](uint32_t stamp) { return due(stamp, n, context); };
    if (stereo) {
        BufferSink<true> sink{out};
        RenderSamples<true>(sink, n, at, mixtable);
    } else {
        BufferSink<false> sink{out};
        RenderSamples<false>(sink, n, at, mixtable);
    }
}

size_t RenderChipEdges(size_t n, bool stereo, DueSampleFn due, const void* context, ChipEdge* edges,
                       uint16_t output[2]) {
    auto at = [due, n, context](uint32_t stamp) { return due(stamp, n, context); };
    EdgeSink sink{edges, 0, output[0], stereo ? output[1] : 0u};
    if (stereo)
        RenderSamples<true>(sink, n, at, mixtable);
    else
        RenderSamples<false>(sink, n, at, mixtable);
    output[0] = static_cast<uint16_t>(sink.left);
    output[1] = static_cast<uint16_t>(sink.right);
    return sink.count;
}
