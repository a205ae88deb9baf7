// The ALSA backend: a PCM by name ("default", "hw:0", "file:'x.raw',raw", ...), opened
// without blocking (so a missing card fails at once), written in period-sized pieces.
#include "platform/audio/declick.h"
#include "platform/audio/device_internal.h"
#include "platform/audio/player_device.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

extern "C" {
// ALSA's own error printer writes "ALSA lib ..." lines on stderr (a missing card, an unknown
// PCM name) before our message; every failure reaches the user as our result code instead.
static void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}
}

namespace {

void SilenceAlsaErrors() {
    static std::once_flag once;
    std::call_once(once, [] { (void)snd_lib_error_set_handler(&QuietAlsaError); });
}

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

constexpr unsigned kLatencyUs = 100000; // ALSA's own ring: 0.1 s, well below one packet
// A PCM that takes data at once (file, null) is paced by the player's clock, one wake per
// piece, each handed over at the end of its time: pieces of 0.2 s (at most 8192 frames)
// rather than a period.
constexpr unsigned kClockPieceMs = 200;

// Opens name and sets format; kWaveOk, kWaveBadDevice (cannot open) or kWaveBadFormat.
WaveResult OpenPcm(const std::string& name, const WaveFormat& f, PcmHandle& out) {
    SilenceAlsaErrors();
    snd_pcm_t* raw = nullptr;
    if (snd_pcm_open(&raw, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0 || !raw)
        return kWaveBadDevice;
    PcmHandle pcm(raw);
    const snd_pcm_format_t format =
        f.wBitsPerSample == 16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_U8;
    if (snd_pcm_set_params(pcm.get(), format, SND_PCM_ACCESS_RW_INTERLEAVED, f.nChannels,
                           f.nSamplesPerSec, 1, kLatencyUs) < 0)
        return kWaveBadFormat;
    out = std::move(pcm);
    return kWaveOk;
}

struct AlsaOutput final : PcmOutput {
    AlsaOutput(PcmHandle p, const WaveFormat& f, uint32_t ringframes, uint32_t periodframes,
               uint32_t pieceframes, bool paces)
        : pcm(std::move(p)), format(f), period(periodframes), piece(pieceframes), pacing(paces),
          history(static_cast<size_t>(ringframes + pieceframes) * f.nBlockAlign) {}

    // A cut sound fades out: let that fade play (bounded) before the card is closed.
    ~AlsaOutput() override {
        if (!fading) return;
        (void)snd_pcm_drain(pcm.get()); // non-blocking: starts draining, returns at once
        for (int i = 0; i < 50 && snd_pcm_state(pcm.get()) == SND_PCM_STATE_DRAINING; ++i)
            (void)snd_pcm_wait(pcm.get(), 2);
    }

    // Keeps what was written, the last ring's worth, to know what the card is sounding.
    void Remember(const uint8_t* bytes, size_t count) {
        if (history.empty()) return;
        written += count / format.nBlockAlign;
        if (count > history.size()) { // only the last ring's worth matters
            bytes += count - history.size();
            count = history.size();
        }
        const size_t first = std::min(count, history.size() - at);
        std::memcpy(history.data() + at, bytes, first);
        std::memcpy(history.data(), bytes + first, count - first);
        at = (at + count) % history.size();
    }

    bool Play(const uint8_t* bytes, uint32_t frames) override {
        const uint32_t align = static_cast<uint32_t>(snd_pcm_frames_to_bytes(pcm.get(), 1));
        int stalls = 0;
        while (frames > 0) {
            const snd_pcm_sframes_t r = snd_pcm_writei(pcm.get(), bytes, frames);
            if (r > 0) {
                Remember(bytes, static_cast<size_t>(r) * align);
                fading = false;
                bytes += static_cast<size_t>(r) * align;
                frames -= static_cast<uint32_t>(r);
                stalls = 0;
                continue;
            }
            if (r == -EAGAIN || r == 0) {
                // The ring is full: wait for room, but never for ever (a stuck card).
                if (snd_pcm_wait(pcm.get(), 100) <= 0 && ++stalls > 20) return false;
                continue;
            }
            if (snd_pcm_recover(pcm.get(), static_cast<int>(r), 1) < 0) return false;
            if (++stalls > 20) return false;
        }
        return true;
    }
    // Cuts the sound (a reset: a stop or a close), fading out from the frame the card is
    // sounding (the one its delay points at) rather than jumping to 0 from there.
    void Drop(bool ended) override {
        if (fading) return; // the fade of the last cut is all that is left: let it play
        std::vector<uint8_t> fade;
        const uint64_t frames = history.size() / format.nBlockAlign;
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(pcm.get(), &delay) < 0 || delay < 1) delay = 1;
        const uint64_t back = std::min<uint64_t>(static_cast<uint64_t>(delay), frames);
        if (!ended && written > 0 && back <= written) {
            const size_t bytes = static_cast<size_t>(back) * format.nBlockAlign;
            const size_t from = (at + history.size() - bytes) % history.size();
            const uint8_t* frame = history.data() + from;
            const uint8_t quiet = SilenceByte(format);
            if (std::any_of(frame, frame + format.nBlockAlign,
                            [&](uint8_t b) { return b != quiet; }))
                fade = FadeOutFrom(format, frame); // (a silent frame needs none)
        }
        written = 0;
        if (snd_pcm_drop(pcm.get()) < 0) return;
        (void)snd_pcm_prepare(pcm.get()); // a failure shows as an error on the next write
        if (fade.empty()) return;
        const auto n = static_cast<snd_pcm_uframes_t>(fade.size() / format.nBlockAlign);
        fading = snd_pcm_writei(pcm.get(), fade.data(), n) > 0;
    }

    std::string Params() const override {
        snd_pcm_hw_params_t* params = nullptr;
        if (snd_pcm_hw_params_malloc(&params) < 0) return {};
        std::string text;
        snd_pcm_format_t sample = SND_PCM_FORMAT_UNKNOWN;
        unsigned channels = 0, rate = 0;
        int dir = 0;
        if (snd_pcm_hw_params_current(pcm.get(), params) >= 0 &&
            snd_pcm_hw_params_get_format(params, &sample) >= 0 &&
            snd_pcm_hw_params_get_channels(params, &channels) >= 0 &&
            snd_pcm_hw_params_get_rate(params, &rate, &dir) >= 0) {
            const char* name = snd_pcm_format_name(sample);
            text = std::string(name ? name : "?") + " " + std::to_string(channels) + " " +
                   std::to_string(rate);
        }
        snd_pcm_hw_params_free(params);
        return text;
    }
    bool Paces() const override { return pacing; }
    bool Declicks() const override { return true; }
    uint32_t PieceFrames() const override { return piece; }
    uint32_t LeastPieceFrames() const override { return period; }

    PcmHandle pcm;
    const WaveFormat format;
    uint32_t period; // frames
    uint32_t piece;  // frames: a period, or more for a PCM the clock paces
    bool pacing;
    std::vector<uint8_t> history; // ring of the bytes last written, `at` the next to write
    size_t at = 0;
    uint64_t written = 0; // frames written since the last cut
    bool fading = false;  // a fade out is all the card holds
};

} // namespace

WaveResult QueryAlsaDevice(const std::string& name, const WaveFormat& format) {
    PcmHandle pcm;
    return OpenPcm(name, format, pcm);
}

WaveResult OpenAlsaDevice(const std::string& name, const WaveFormat& format, WaveTarget* target,
                          WaveDevice** device) {
    PcmHandle pcm;
    if (const WaveResult r = OpenPcm(name, format, pcm); r != kWaveOk) return r;
    snd_pcm_uframes_t buffer = 0, period = 0;
    if (snd_pcm_get_params(pcm.get(), &buffer, &period) < 0 || period == 0)
        period = format.nSamplesPerSec / 100;
    // The file and null plugins take data as fast as it comes: the clock paces them.
    const snd_pcm_type_t type = snd_pcm_type(pcm.get());
    const bool paces = type != SND_PCM_TYPE_FILE && type != SND_PCM_TYPE_NULL;
    const auto frames = [](snd_pcm_uframes_t n) {
        return static_cast<uint32_t>(std::clamp<snd_pcm_uframes_t>(n, 64, 8192));
    };
    const uint32_t least = frames(period);
    const uint32_t piece =
        paces ? least : std::max(least, frames(format.nSamplesPerSec * kClockPieceMs / 1000));
    const uint32_t ring = static_cast<uint32_t>(std::min<snd_pcm_uframes_t>(buffer, 1u << 20));
    auto output = std::unique_ptr<AlsaOutput>(
        new (std::nothrow) AlsaOutput(std::move(pcm), format, ring, least, piece, paces));
    if (!output) return kWaveNoMemory;
    auto* d = new (std::nothrow) PlayerDevice(format, target, std::move(output));
    if (!d) return kWaveNoMemory;
    if (!d->Start()) {
        delete d;
        return kWaveNoMemory; // no thread to play it: the device cannot be opened
    }
    *device = d;
    return kWaveOk;
}
