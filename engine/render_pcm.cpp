#include "engine/render_pcm.h"

#include "engine/chip_run.h"
#include "engine/session.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

chipsteps::MixTable mixtable;

// A 16-bit output word as its PCM bytes: level - 32768, little-endian.
inline void Store16(uint8_t* p, uint32_t w) {
    const uint16_t s = static_cast<uint16_t>(w ^ 0x8000);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &s, 2);
    } else {
        p[0] = static_cast<uint8_t>(s & 0xFF);
        p[1] = static_cast<uint8_t>(s >> 8);
    }
}

// Smooths each sample against the one before, y = (y + 3 x) / 4, and writes its PCM. Sample 0
// of a frame goes out as the chip made it; sample 1 is smoothed against the frame before's
// last sample, or taken as it is when there is none.
template <bool Stereo, bool Bits16> struct PcmSink {
    static constexpr size_t kWords = Stereo ? 2 : 1;
    static constexpr size_t kBytes = kWords * (Bits16 ? 2 : 1); // per sample
    uint8_t* out;
    int32_t yl, yr;

    void Word(size_t k, uint32_t l, uint32_t r) {
        uint8_t* p = out + k * kBytes;
        if constexpr (Bits16) {
            Store16(p, l);
            if constexpr (Stereo) Store16(p + 2, r);
        } else {
            p[0] = static_cast<uint8_t>(l >> 8);
            if constexpr (Stereo) p[1] = static_cast<uint8_t>(r >> 8);
        }
    }
    [[gnu::noinline]] void First(size_t k, uint32_t l, uint32_t r) {
        if (k == 0) return Word(0, l, r);
        if (yl == kNoSample) yl = static_cast<int32_t>(l);
        if (Stereo && yr == kNoSample) yr = static_cast<int32_t>(r);
        Step(1, l, r);
    }
    void Step(size_t k, uint32_t l, uint32_t r) {
        yl = (yl + 3 * static_cast<int32_t>(l)) >> 2;
        if constexpr (Stereo) yr = (yr + 3 * static_cast<int32_t>(r)) >> 2;
        Word(k, static_cast<uint32_t>(yl), static_cast<uint32_t>(yr));
    }
    void Put(size_t k, uint32_t l, uint32_t r) {
        if (k <= 1) [[unlikely]]
            return First(k, l, r);
        Step(k, l, r);
    }
    // Samples from..to - 1 of one chip level: the chain until it stands still (a few samples:
    // each step takes three quarters of the distance), then its words repeated.
    void Hold(size_t from, size_t to, uint32_t l, uint32_t r) {
        if (from >= to) return; // passes in consecutive samples hold nothing
        size_t k = from;
        for (; k < to && k <= 1; ++k)
            First(k, l, r);
        const int32_t xl = 3 * static_cast<int32_t>(l), xr = 3 * static_cast<int32_t>(r);
        for (; k < to; ++k) {
            const int32_t nl = (yl + xl) >> 2;
            const int32_t nr = Stereo ? (yr + xr) >> 2 : yr;
            if (nl == yl && nr == yr) break;
            yl = nl;
            yr = nr;
            Word(k, static_cast<uint32_t>(yl), static_cast<uint32_t>(yr));
        }
        if (k >= to) return;
        uint8_t pattern[kBytes];
        PcmSink one{pattern, yl, yr};
        one.Word(0, static_cast<uint32_t>(yl), static_cast<uint32_t>(yr));
        uint8_t* p = out + k * kBytes;
        const size_t count = to - k;
        if constexpr (kBytes == 1) {
            std::memset(p, pattern[0], count);
        } else {
            for (size_t i = 0; i < count; ++i)
                std::memcpy(p + i * kBytes, pattern, kBytes);
        }
    }
};

template <bool Stereo, bool Bits16> void Render(size_t n) {
    PcmSink<Stereo, Bits16> sink{session.framebytes.data(), session.lastleft, session.lastright};
    chipsteps::DueCursor due{n};
    chiprun::RenderSamples<Stereo>(sink, n, due, mixtable);
    if (n < 2) return; // a lone sample 0 is no previous sample
    session.lastleft = sink.yl;
    if constexpr (Stereo) session.lastright = sink.yr;
}

} // namespace

bool RenderChipPcm() {
    if (session.SBOversample.load() > 1 || session.SBSamples <= 0) return false;
    const bool stereo = session.SBStereo.load() == 1;
    if (stereo != (session.channelcount == 2)) return false;
    const size_t n = static_cast<size_t>(session.SBSamples);
    const size_t words = n * (stereo ? 2 : 1);
    if (session.chipbuffer.size() < words || session.framebytes.size() < 2 * words) return false;
    const bool bits16 = session.SB16Bits.load() != 0;
    if (stereo)
        bits16 ? Render<true, true>(n) : Render<true, false>(n);
    else
        bits16 ? Render<false, true>(n) : Render<false, false>(n);
    return true;
}
