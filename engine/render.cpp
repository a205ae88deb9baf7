#include "engine/render.h"

#include "engine/capture.h"
#include "engine/chip.h"
#include "engine/render_hq.h"
#include "engine/render_pcm.h"
#include "engine/session.h"
#include "engine/waveout.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

uint8_t* FillingBuffer() {
    return session.wavebuffer[session.orderflag.load() == 1 ? 1 : 0];
}

// Steps 3 and 4: average the chip samples down to output samples, then smooth.
void AverageAndSmooth() {
    const uint32_t over = session.SBOversample.load() ? session.SBOversample.load() : 1;
    const int32_t samples = session.SBSamples;
    const bool stereo = session.channelcount == 2;
    const uint16_t* chip = session.chipbuffer.data();
    uint16_t* out = session.framebuffer.data();
    if (stereo) {
        for (int32_t i = 0; i < samples; ++i) {
            uint32_t l = 0, r = 0;
            for (uint32_t k = 0; k < over; ++k) {
                l += chip[2 * (i * over + k)];
                r += chip[2 * (i * over + k) + 1];
            }
            out[2 * i] = static_cast<uint16_t>(l / over);
            out[2 * i + 1] = static_cast<uint16_t>(r / over);
        }
    } else {
        for (int32_t i = 0; i < samples; ++i) {
            uint32_t m = 0;
            for (uint32_t k = 0; k < over; ++k)
                m += chip[i * over + k];
            out[i] = static_cast<uint16_t>(m / over);
        }
    }
    // Sample 0 is left as the chip made it and is not a previous sample: sample 1 is
    // smoothed against the last sample of the frame before.
    if (samples < 2) return;
    int32_t lastleft = session.lastleft, lastright = session.lastright;
    const int32_t step = stereo ? 2 : 1;
    for (int32_t j = 1; j < samples; ++j) {
        uint16_t& x = out[j * step];
        if (lastleft != kNoSample) x = static_cast<uint16_t>((lastleft + 3 * x) / 4);
        lastleft = x;
        if (stereo) {
            uint16_t& y = out[j * step + 1];
            if (lastright != kNoSample) y = static_cast<uint16_t>((lastright + 3 * y) / 4);
            lastright = y;
        }
    }
    session.lastleft = lastleft;
    session.lastright = lastright;
}

// Step 5 for the frame's words: level - 32768 as 16-bit little-endian words, or the levels'
// high bytes; a loop the compiler can turn into vector code.
template <bool Bits16> struct ConvertWords {
    const uint16_t* words;
    uint8_t* out;
    int32_t count;
    void operator()() const {
        for (int32_t k = 0; k < count; ++k) {
            if constexpr (!Bits16) {
                out[k] = static_cast<uint8_t>(words[k] >> 8);
            } else if constexpr (std::endian::native == std::endian::little) {
                const uint16_t s = static_cast<uint16_t>(words[k] ^ 0x8000);
                std::memcpy(out + 2 * k, &s, 2);
            } else {
                const uint16_t s = static_cast<uint16_t>(words[k] ^ 0x8000);
                out[2 * k] = static_cast<uint8_t>(s & 0xFF);
                out[2 * k + 1] = static_cast<uint8_t>(s >> 8);
            }
        }
    }
};

// Steps 3 to 5 at an oversample of 1: no averaging, the smoothing of the left and right words
// side by side into framebuffer, then the PCM (the 8-bit bytes alone when that is the format).
template <bool Stereo, bool Bits16> void SmoothAndConvertOne() {
    const int32_t samples = session.SBSamples;
    const uint16_t* chip = session.chipbuffer.data();
    uint16_t* words = session.framebuffer.data();
    constexpr int32_t kStep = Stereo ? 2 : 1;
    auto put = [words](int32_t k, uint32_t w) { words[k] = static_cast<uint16_t>(w); };
    ConvertWords<Bits16> convert{words, session.framebytes.data(), samples * kStep};
    put(0, chip[0]);
    if constexpr (Stereo) put(1, chip[1]);
    if (samples < 2) return convert();
    // Sample 1 of the first frame after the output opened has no previous sample.
    int32_t lastleft = session.lastleft != kNoSample ? session.lastleft : chip[kStep];
    int32_t lastright = session.lastright;
    if constexpr (Stereo)
        if (lastright == kNoSample) lastright = chip[kStep + 1];
    // Four samples at a time: y1 = (y0 + 3 x1) / 4 nests, since floor((floor(u / 4) + v) / 4)
    // = floor((u + 4 v) / 16), so y4 = (y0 + 3 x1 + 12 x2 + 48 x3 + 192 x4) / 256, and the chain
    // from one sample to the next is one add and one shift per four samples.
    auto smooth4 = [&](int32_t& y, int32_t j, int c) {
        const int32_t a = 3 * chip[j * kStep + c], b = 3 * chip[(j + 1) * kStep + c];
        const int32_t d = 3 * chip[(j + 2) * kStep + c], e = 3 * chip[(j + 3) * kStep + c];
        const int32_t y0 = y;
        put(j * kStep + c, static_cast<uint32_t>((y0 + a) >> 2));
        put((j + 1) * kStep + c, static_cast<uint32_t>((y0 + a + 4 * b) >> 4));
        put((j + 2) * kStep + c, static_cast<uint32_t>((y0 + a + 4 * b + 16 * d) >> 6));
        y = (y0 + a + 4 * b + 16 * d + 64 * e) >> 8;
        put((j + 3) * kStep + c, static_cast<uint32_t>(y));
    };
    int32_t j = 1;
    for (; j + 4 <= samples; j += 4) {
        smooth4(lastleft, j, 0);
        if constexpr (Stereo) smooth4(lastright, j, 1);
    }
    for (; j < samples; ++j) {
        lastleft = (lastleft + 3 * chip[j * kStep]) >> 2;
        put(j * kStep, static_cast<uint32_t>(lastleft));
        if constexpr (Stereo) {
            lastright = (lastright + 3 * chip[j * kStep + 1]) >> 2;
            put(j * kStep + 1, static_cast<uint32_t>(lastright));
        }
    }
    session.lastleft = lastleft;
    if constexpr (Stereo) session.lastright = lastright;
    convert();
}

void SmoothAndConvertOne() {
    const bool stereo = session.channelcount == 2, bits16 = session.SB16Bits.load() != 0;
    if (stereo)
        bits16 ? SmoothAndConvertOne<true, true>() : SmoothAndConvertOne<true, false>();
    else
        bits16 ? SmoothAndConvertOne<false, true>() : SmoothAndConvertOne<false, false>();
}

// Step 5: signed 16-bit little-endian (level - 32768); for 8-bit output the first
// framewords bytes are then the levels' high bytes.
void Convert() {
    const int32_t words = session.framewords;
    const uint16_t* in = session.framebuffer.data();
    uint8_t* out = session.framebytes.data();
    for (int32_t k = 0; k < words; ++k) {
        const uint16_t s = static_cast<uint16_t>(in[k] ^ 0x8000); // w - 32768 as 16 bits
        out[2 * k] = static_cast<uint8_t>(s & 0xFF);
        out[2 * k + 1] = static_cast<uint8_t>(s >> 8);
    }
    if (session.SB16Bits.load() == 0)
        for (int32_t k = 0; k < words; ++k)
            out[k] = static_cast<uint8_t>(in[k] >> 8);
}

// Step 6: the frame's bytes behind Bufferpointer (or to the capture sink).
void Deliver(FrameSink* sink) {
    const size_t count =
        static_cast<size_t>(session.framewords) * (session.SB16Bits.load() == 1 ? 2 : 1);
    if (sink) {
        (void)sink->WriteFrame(session.framebytes.data(), count); // the sink keeps its error
        return;
    }
    uint8_t* p = session.Bufferpointer;
    if (!p) return; // no wave buffers (a failed allocation): the frame is not heard
    // Never past the buffer's end, even if the buffer-done step reset the cursor meanwhile.
    const uint8_t* base[2] = {session.wavebuffer[0].load(), session.wavebuffer[1].load()};
    const size_t room = 2 * static_cast<size_t>(session.buffersize.load());
    for (const uint8_t* b : base)
        if (b && p >= b && p + count <= b + room) {
            std::memcpy(p, session.framebytes.data(), count);
            break;
        }
    session.Bufferpointer = p + count;
}

// Step 9: the packet is complete.
void HandOver(FrameSink* sink) {
    // Release through the headers' flags: a device thread that reads a buffer acquires them.
    for (WaveHeader& h : session.waveheader)
        h.flags.fetch_or(0, std::memory_order_release);
    session.readyflag = 1;
    if (session.startedflag.load() == 0) {
        // A late first packet waits for the buffer-done step to requeue both buffers.
        if (!sink && !BeginAlternation()) WaitForAlternation();
        if (sink) session.startedflag = 1;
    } else if (!sink) {
        WaitForNextBuffer(session.orderflag.load());
    }
    session.framesleft = session.maxpacket.load();
    if (sink)
        session.Bufferpointer = nullptr;
    else if (session.startedflag.load() == 0) // stopped while late: b1 may be playing
        session.Bufferpointer = session.wavebuffer[0];
    else
        session.Bufferpointer = FillingBuffer();
}

} // namespace

std::atomic<ChipFrameRenderer> chipframerenderer{nullptr};

void ConvertChipFrame() {
    if (session.SBOversample.load() <= 1) {
        SmoothAndConvertOne();
    } else {
        std::fill(session.framebuffer.begin(), session.framebuffer.end(), uint16_t{0});
        AverageAndSmooth();
        Convert();
    }
}

void RenderFrame() {
    if (session.framebuffer.empty() || session.chipbuffer.empty()) { // no SetupSession
        ClearEvents();
        return;
    }
    if (HqActive()) {
        RenderFrameHq();
    } else if (ChipFrameRenderer chip = chipframerenderer.load()) {
        chip();
        ConvertChipFrame();
    } else if (!RenderChipPcm()) {
        if (session.SBStereo.load() == 1)
            RenderChipStereo();
        else
            RenderChipMono();
        ConvertChipFrame();
    }
    FrameSink* sink = session.framesink.load();
    Deliver(sink);
    ClearEvents();
    if (session.framesleft.fetch_sub(1) - 1 > 0) return;
    HandOver(sink);
}
