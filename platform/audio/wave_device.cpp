/*
 * Checks the arguments of each wave-out call, picks a backend by device name and keeps the queue
 * rules that the backends share. A header must be prepared before it is written; it then stays in
 * the queue until FinishFront hands it back with a message, or until closing drops it without one.
 * Queue, end mark and pause state change under the device's mutex, and QueueChanged tells the
 * backend about it. The selected name has a mutex of its own and is read afresh by each query and
 * open.
 */
#include "platform/audio/wave_device.h"

#include "platform/audio/device_internal.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::mutex selectionmutex;
std::string selection; // empty: the environment's choice

enum class Backend { Alsa, Null, Test };

// Any name but these two, "default" included, is taken as an ALSA PCM name.
Backend BackendOf(const std::string& name) {
    if (name == "null") return Backend::Null;
    if (name == "test") return Backend::Test;
    return Backend::Alsa;
}

} // namespace

void SetAudioDevice(const std::string& name) {
    std::lock_guard lock(selectionmutex);
    selection = name;
}

std::string AudioDevice() {
    {
        std::lock_guard lock(selectionmutex);
        if (!selection.empty()) return selection;
    }
    const char* env = std::getenv("OVIX_AUDIO_DEVICE");
    return env && *env ? std::string(env) : std::string("default");
}

// The sizes must agree with each other: 2 channels of 16 bits need nBlockAlign 4, and at 44100 Hz
// nAvgBytesPerSec 176400. Passing also means that nBlockAlign is not zero, so code that divides by
// it can rely on that.
bool IsPlayableFormat(const WaveFormat& f) {
    if (f.wFormatTag != kWaveFormatPcm) return false;
    if (f.nChannels != 1 && f.nChannels != 2) return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
    if (f.nSamplesPerSec < 1000 || f.nSamplesPerSec > 384000) return false;
    if (f.nBlockAlign != f.nChannels * (f.wBitsPerSample / 8)) return false;
    return f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}

// In stereo src must start on a left sample, since the side is worked out from the offset alone.
// Half volume, 0x8000, turns a sample of 1000 into 1000 * 32768 / 65536 = 500. The largest
// product, -32768 * 65534, still fits in int32_t.
void ApplyVolume(const WaveFormat& f, uint32_t volume, const uint8_t* src, uint8_t* dst,
                 size_t count) {
    const uint32_t left = volume & 0xFFFF, right = volume >> 16;
    const bool stereo = f.nChannels == 2;
    if (f.wBitsPerSample == 16) {
        for (size_t i = 0; i + 1 < count; i += 2) {
            const bool isright = stereo && (i / 2) % 2 == 1;
            const int32_t v = isright ? right : left;
            int32_t s = static_cast<int16_t>(src[i] | src[i + 1] << 8);
            // 0xFFFF is full volume: the samples pass unchanged.
            if (v != 0xFFFF) s = s * v / 65536;
            dst[i] = static_cast<uint8_t>(s & 0xFF);
            dst[i + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
        }
        // An odd last byte is half a sample and cannot be scaled, so it is copied as it is.
        if (count % 2) dst[count - 1] = src[count - 1];
    } else {
        for (size_t i = 0; i < count; ++i) {
            const int32_t v = stereo && i % 2 == 1 ? right : left;
            int32_t s = src[i] - 128; // 8-bit PCM is unsigned around 128
            if (v != 0xFFFF) s = s * v / 65536;
            dst[i] = static_cast<uint8_t>(s + 128);
        }
    }
}

// Call with the mutex held and the queue not empty. The message goes out last, so its receiver
// finds the header marked done and out of the queue. It is posted under the mutex: a target that
// called WaveOutWrite from PostWaveDone would lock the same mutex twice.
void WaveDevice::FinishFront() {
    WaveHeader* h = queue.front();
    queue.pop_front();
    position = 0;
    // The end header itself has sounded; silence begins with the buffer behind it.
    if (h == endheader) {
        endheader = nullptr;
        silent = true;
    }
    h->flags.fetch_and(~kWaveHeaderInQueue, std::memory_order_acq_rel);
    h->flags.fetch_or(kWaveHeaderDone, std::memory_order_acq_rel);
    target->PostWaveDone(h);
}

WaveResult WaveOutQuery(const WaveFormat& format) {
    if (!IsPlayableFormat(format)) return kWaveBadFormat;
    // The name is read once, so the choice of backend and the name passed to ALSA agree even if
    // another thread changes the selection.
    const std::string name = AudioDevice();
    switch (BackendOf(name)) {
    case Backend::Null:
        return kWaveOk;
    case Backend::Test:
        return QueryTestDevice(format);
    case Backend::Alsa:
        return QueryAlsaDevice(name, format);
    }
    return kWaveError;
}

WaveResult WaveOutOpen(WaveDevice** device, const WaveFormat& format, WaveTarget* target) {
    if (!device || !target) return kWaveInvalidParam;
    if (!IsPlayableFormat(format)) return kWaveBadFormat;
    const std::string name = AudioDevice();
    switch (BackendOf(name)) {
    case Backend::Null:
        return OpenNullDevice(format, target, device);
    case Backend::Test:
        return OpenTestDevice(format, target, device);
    case Backend::Alsa:
        return OpenAlsaDevice(name, format, target, device);
    }
    return kWaveError;
}

WaveResult WaveOutReset(WaveDevice* d) {
    if (!d) return kWaveInvalidHandle;
    std::lock_guard lock(d->mutex);
    ++d->generation;
    // Every queued buffer comes back, front first, each with its message.
    while (!d->queue.empty())
        d->FinishFront();
    // Cleared after the loop, because giving back the end header there turns silent on, and the
    // next song would start mute.
    d->endheader = nullptr;
    d->silent = false;
    d->paused = false;
    d->QueueChanged();
    return kWaveOk;
}

WaveResult WaveOutPause(WaveDevice* d) {
    if (!d) return kWaveInvalidHandle;
    std::lock_guard lock(d->mutex);
    d->paused = true;
    d->QueueChanged();
    return kWaveOk;
}

WaveResult WaveOutPrepareHeader(WaveDevice* d, WaveHeader* h) {
    if (!d) return kWaveInvalidHandle;
    if (!h || !h->data) return kWaveInvalidParam;
    // Asked before the device's mutex is taken: the test device locks testmutex in here, which has
    // to come first.
    if (const WaveResult r = d->InjectedFailure(WaveOp::Prepare); r != kWaveOk) return r;
    std::lock_guard lock(d->mutex);
    h->flags.fetch_or(kWaveHeaderPrepared, std::memory_order_acq_rel);
    return kWaveOk;
}

WaveResult WaveOutUnprepareHeader(WaveDevice* d, WaveHeader* h) {
    if (!d) return kWaveInvalidHandle;
    if (!h) return kWaveInvalidParam;
    std::lock_guard lock(d->mutex);
    // A queued header may still be read by the device, so it stays prepared until it has been
    // given back.
    if (h->flags.load() & kWaveHeaderInQueue) return kWaveStillPlaying;
    h->flags.fetch_and(~kWaveHeaderPrepared, std::memory_order_acq_rel);
    return kWaveOk;
}

WaveResult WaveOutWrite(WaveDevice* d, WaveHeader* h) {
    if (!d) return kWaveInvalidHandle;
    if (!h || !h->data) return kWaveInvalidParam;
    if (const WaveResult r = d->InjectedFailure(WaveOp::Write); r != kWaveOk) return r;
    std::lock_guard lock(d->mutex);
    const uint32_t flags = h->flags.load();
    if (!(flags & kWaveHeaderPrepared)) return kWaveUnprepared;
    // Checked under the same lock as the push, so one header cannot stand in the queue twice.
    if (flags & kWaveHeaderInQueue) return kWaveStillPlaying;
    // A length that is not whole sample frames plays its whole frames only.
    h->flags.fetch_and(~kWaveHeaderDone, std::memory_order_acq_rel);
    h->flags.fetch_or(kWaveHeaderInQueue, std::memory_order_acq_rel);
    d->queue.push_back(h);
    d->QueueChanged();
    return kWaveOk;
}

WaveResult WaveOutEndAfter(WaveDevice* d, WaveHeader* h) {
    if (!d) return kWaveInvalidHandle;
    if (!h) return kWaveInvalidParam;
    std::lock_guard lock(d->mutex);
    // A later call replaces an end header that has not been reached yet.
    if (std::find(d->queue.begin(), d->queue.end(), h) != d->queue.end())
        d->endheader = h;
    else
        d->silent = true; // it has played already: silence from here on
    d->QueueChanged();
    return kWaveOk;
}

WaveResult WaveOutClose(WaveDevice* d) {
    if (!d) return kWaveInvalidHandle;
    {
        // The lock ends with this block: Shutdown of the test device takes testmutex, which must
        // not follow the device's mutex, and the mutex itself is freed with the device.
        std::lock_guard lock(d->mutex);
        ++d->generation;
        for (WaveHeader* h : d->queue)
            h->flags.fetch_and(~kWaveHeaderInQueue, std::memory_order_acq_rel);
        d->queue.clear(); // closing gives nothing back: no messages after close
        d->QueueChanged();
    }
    d->Shutdown();
    delete d;
    return kWaveOk;
}

WaveResult WaveOutSetVolume(WaveDevice* d, uint32_t volume) {
    if (!d) return kWaveInvalidHandle;
    // Needs no lock, as volume is atomic; a change can take effect while buffers are queued.
    d->volume.store(volume);
    return kWaveOk;
}

std::string WaveOutPcmParams(WaveDevice* d) {
    return d ? d->PcmParams() : std::string();
}

uint32_t WaveOutGetVolume(WaveDevice* d) {
    return d ? d->volume.load() : 0;
}
