// One chip pass for the mix and the channels alone. The pass is the default chip renderer's
// run loop (engine/chip_run.h) with a sink that keeps the channels' words apart as well as
// added: a channel's word depends on its own mask bits only, so its share of the mix is its
// word when it plays alone.
#include "engine/stems.h"

#include "engine/chip.h"
#include "engine/chip_run.h"
#include "engine/render.h"
#include "engine/session.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using namespace chipsteps;

struct Stems {
    FrameSink* sinks[kStemChannels] = {};
    std::vector<uint16_t> chip[kStemChannels]; // each channel's chip words, as chipbuffer
    int32_t lastleft[kStemChannels] = {kNoSample, kNoSample, kNoSample};
    int32_t lastright[kStemChannels] = {kNoSample, kNoSample, kNoSample};
    std::vector<uint8_t> bytes; // a stem frame's PCM
    MixTable mix;
};

Stems stems;

// The chip's words into the four outputs: 0 the mix, 1..3 channels A..C alone. The mix is the
// sum of the channels' words, as the chip's own renderer adds them.
template <bool Stereo> struct StemsSink {
    uint16_t* const* out;
    uint32_t left[4] = {}, right[4] = {};
    void Channels(const uint32_t* l, const uint32_t* r) {
        for (int t = 0; t < 3; ++t) {
            left[t + 1] = l[t];
            right[t + 1] = r[t];
        }
    }
    // Output o's words of sample k.
    void Store(int o, size_t k) {
        if constexpr (Stereo) {
            const uint16_t pair[2] = {static_cast<uint16_t>(left[o]),
                                      static_cast<uint16_t>(right[o])};
            std::memcpy(out[o] + 2 * k, pair, sizeof pair);
        } else {
            out[o][k] = static_cast<uint16_t>(left[o]);
        }
    }
    void Put(size_t k, uint32_t l, uint32_t r) {
        left[0] = l;
        right[0] = r;
#pragma GCC unroll 4
        for (int o = 0; o < 4; ++o)
            Store(o, k);
    }
    // A held stretch: sample by sample when short, else one output after the other.
    void Hold(size_t from, size_t until, uint32_t l, uint32_t r) {
        left[0] = l;
        right[0] = r;
        if (until - from <= 32) {
            for (size_t k = from; k < until; ++k)
                for (int o = 0; o < 4; ++o)
                    Store(o, k);
            return;
        }
#pragma GCC unroll 4
        for (int o = 0; o < 4; ++o)
            for (size_t k = from; k < until; ++k)
                Store(o, k);
    }
};

template <bool Stereo> void RenderStems() {
    constexpr size_t kWords = Stereo ? 2 : 1;
    std::vector<uint16_t>& out = session.chipbuffer;
    uint16_t* const outs[4] = {out.data(), stems.chip[0].data(), stems.chip[1].data(),
                               stems.chip[2].data()};

    size_t chipsamples = session.SBSamples > 0 ? static_cast<size_t>(session.SBSamples) : 0;
    chipsamples *= std::max<uint32_t>(session.SBOversample.load(), 1);
    chipsamples = std::min(chipsamples, out.size() / kWords); // never past the buffer
    for (uint16_t* o : outs)
        std::fill(o + chipsamples * kWords, o + out.size(), uint16_t{0});

    StemsSink<Stereo> sink{outs};
    chiprun::RenderSamples<Stereo>(
        sink, chipsamples, [chipsamples](uint32_t stamp) { return DueSample(stamp, chipsamples); },
        stems.mix);
}

// A stem's frame into PCM by the frame renderer's own rule at an oversample of 1 (sample 0 as
// the chip made it, then y = (y + 3 x) / 4 from the last sample of the frame before), run by
// run: a channel's words hold between generator passes, and within such a run y - x goes to
// floor((y - x) / 4) each sample, so after a few samples it is 0 or -1 and y holds too. From
// there to the run's end the PCM is a fill. ovix_play_stems_test holds the bytes to the
// renderer's.
template <bool Stereo, bool Bits16>
void ConvertStem(const uint16_t* chip, int32_t& lastleft, int32_t& lastright, uint8_t* out) {
    const int32_t samples = session.SBSamples;
    constexpr int32_t kStep = Stereo ? 2 : 1;
    constexpr int32_t kBytes = kStep * (Bits16 ? 2 : 1);         // PCM bytes of one sample
    using Word = std::conditional_t<Stereo, uint32_t, uint16_t>; // one sample's chip words
    auto put = [out](int32_t k, uint32_t w) {
        if constexpr (Bits16) {
            // w - 32768 as a 16-bit little-endian word
            const uint8_t pair[2] = {static_cast<uint8_t>(w & 0xFF),
                                     static_cast<uint8_t>((w >> 8) ^ 0x80)};
            std::memcpy(out + 2 * k, pair, 2);
        } else {
            out[k] = static_cast<uint8_t>(w >> 8);
        }
    };
    put(0, chip[0]);
    if constexpr (Stereo) put(1, chip[1]);
    if (samples < 2) return;
    int32_t yl = lastleft != kNoSample ? lastleft : chip[kStep];
    int32_t yr = lastright;
    if constexpr (Stereo)
        if (yr == kNoSample) yr = chip[kStep + 1];
    auto settled = [](int32_t y, int32_t x) { return y - x == 0 || y - x == -1; };
    int32_t j = 1;
    while (j < samples) {
        const int32_t xl = chip[j * kStep];
        const int32_t xr = Stereo ? chip[j * kStep + 1] : 0;
        yl = (yl + 3 * xl) >> 2;
        put(j * kStep, static_cast<uint32_t>(yl));
        if constexpr (Stereo) {
            yr = (yr + 3 * xr) >> 2;
            put(j * kStep + 1, static_cast<uint32_t>(yr));
        }
        ++j;
        if (!settled(yl, xl) || (Stereo && !settled(yr, xr))) continue;
        // y holds while x does: the rest of the run is the same PCM, compared and filled 64
        // bits at a time over blocks of 16 samples, and then sample by sample.
        Word x;
        std::memcpy(&x, chip + (j - 1) * kStep, sizeof x);
        uint8_t pcm[kBytes];
        std::memcpy(pcm, out + (j - 1) * kBytes, kBytes);
        uint64_t x64 = 0, pcm64 = 0;
        for (size_t i = 0; i < 8 / sizeof x; ++i)
            x64 |= uint64_t{x} << (8 * sizeof x * i);
        for (int32_t i = 0; i < 8 / kBytes; ++i)
            std::memcpy(reinterpret_cast<uint8_t*>(&pcm64) + i * kBytes, pcm, kBytes);
        constexpr int32_t kBlock = 16;
        constexpr int32_t kChip64 = kBlock * static_cast<int32_t>(sizeof(Word)) / 8;
        constexpr int32_t kPcm64 = kBlock * kBytes / 8;
        while (j + kBlock <= samples) {
            const uint8_t* words = reinterpret_cast<const uint8_t*>(chip + j * kStep);
            uint64_t diff = 0;
            for (int32_t i = 0; i < kChip64; ++i) {
                uint64_t w;
                std::memcpy(&w, words + 8 * i, 8);
                diff |= w ^ x64;
            }
            if (diff != 0) break;
            for (int32_t i = 0; i < kPcm64; ++i)
                std::memcpy(out + j * kBytes + 8 * i, &pcm64, 8);
            j += kBlock;
        }
        for (; j < samples; ++j) {
            Word w;
            std::memcpy(&w, chip + j * kStep, sizeof w);
            if (w != x) break;
            std::memcpy(out + j * kBytes, pcm, kBytes);
        }
    }
    lastleft = yl;
    if constexpr (Stereo) lastright = yr;
}

// Converts one stem's chip words; false where the fast rule does not apply (oversampling),
// and ConvertChipFrame must do it.
bool ConvertStem(const std::vector<uint16_t>& chip, int32_t& lastleft, int32_t& lastright,
                 uint8_t* out) {
    if (session.SBOversample.load() > 1) return false;
    const bool stereo = session.channelcount == 2, bits16 = session.SB16Bits.load() != 0;
    if (stereo)
        bits16 ? ConvertStem<true, true>(chip.data(), lastleft, lastright, out)
               : ConvertStem<true, false>(chip.data(), lastleft, lastright, out);
    else
        bits16 ? ConvertStem<false, true>(chip.data(), lastleft, lastright, out)
               : ConvertStem<false, false>(chip.data(), lastleft, lastright, out);
    return true;
}

// RenderFrame's chip step while stems are on: the pass, then each channel's frame converted
// with its own smoothing state and handed to its sink. The mix is left in chipbuffer.
void RenderStemsFrame() {
    const size_t size = session.chipbuffer.size();
    for (std::vector<uint16_t>& c : stems.chip)
        if (c.size() != size) c.assign(size, 0);
    if (stems.bytes.size() != session.framebytes.size())
        stems.bytes.assign(session.framebytes.size(), 0);
    // The output has just opened (a new song): every stem's smoothing starts afresh with it.
    if (session.lastleft == kNoSample)
        for (int c = 0; c < kStemChannels; ++c)
            stems.lastleft[c] = stems.lastright[c] = kNoSample;
    if (session.SBStereo.load() == 1)
        RenderStems<true>();
    else
        RenderStems<false>();

    const int32_t mixleft = session.lastleft, mixright = session.lastright;
    const size_t count =
        static_cast<size_t>(session.framewords) * (session.SB16Bits.load() == 1 ? 2 : 1);
    for (int c = 0; c < kStemChannels; ++c) {
        if (ConvertStem(stems.chip[c], stems.lastleft[c], stems.lastright[c], stems.bytes.data())) {
            (void)stems.sinks[c]->WriteFrame(stems.bytes.data(), count);
            continue;
        }
        std::swap(session.chipbuffer, stems.chip[c]);
        session.lastleft = stems.lastleft[c];
        session.lastright = stems.lastright[c];
        ConvertChipFrame();
        stems.lastleft[c] = session.lastleft;
        stems.lastright[c] = session.lastright;
        std::swap(session.chipbuffer, stems.chip[c]);
        (void)stems.sinks[c]->WriteFrame(session.framebytes.data(), count); // keeps its error
    }
    session.lastleft = mixleft;
    session.lastright = mixright;
}

} // namespace

void BeginStems(FrameSink* const (&sinks)[kStemChannels]) {
    for (int c = 0; c < kStemChannels; ++c) {
        stems.sinks[c] = sinks[c];
        stems.lastleft[c] = stems.lastright[c] = kNoSample;
    }
    chipframerenderer = RenderStemsFrame;
}

void EndStems() {
    chipframerenderer = nullptr;
    for (int c = 0; c < kStemChannels; ++c) {
        stems.sinks[c] = nullptr;
        stems.chip[c] = {};
    }
    stems.bytes = {};
}
