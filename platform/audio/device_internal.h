// What every backend shares: the header queue, the volume word and the bookkeeping of
// prepare, write, reset and close. A backend decides only how the front buffer is played.
#pragma once

#include "platform/audio/wave_device.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

enum class WaveOp { Prepare, Write };

struct WaveDevice {
    WaveDevice(const WaveFormat& f, WaveTarget* t) : format(f), target(t) {}
    virtual ~WaveDevice() = default;

    // Called with mutex held after the queue changed (write, reset, pause), to wake a player.
    virtual void QueueChanged() {}
    // Stops the player (if any) before the device is freed; called without the mutex.
    virtual void Shutdown() {}
    // The error an operation is made to return (the test device's failures on demand).
    virtual WaveResult InjectedFailure(WaveOp) { return kWaveOk; }
    // What the system's PCM was opened with (WaveOutPcmParams); empty when there is none.
    virtual std::string PcmParams() const { return {}; }

    const WaveFormat format;
    WaveTarget* const target;
    std::atomic<uint32_t> volume{0xFFFFFFFF};

    std::mutex mutex;              // guards everything below
    std::deque<WaveHeader*> queue; // front is playing
    uint32_t position = 0;         // bytes of the front buffer already played
    uint64_t generation = 0;       // bumped by every reset: a piece in flight is void
    uint64_t playedframes = 0;
    bool paused = false;
    WaveHeader* endheader = nullptr; // the song's output ends with it (WaveOutEndAfter)
    bool silent = false;             // endheader has played: play silence until a reset

    // With mutex held: the front buffer is played to its end: mark it done, pop it, post.
    void FinishFront();
};

// The byte of silence in format: 0 for signed 16-bit, 0x80 for unsigned 8-bit.
inline uint8_t SilenceByte(const WaveFormat& format) {
    return format.wBitsPerSample == 8 ? 0x80 : 0x00;
}

// Copies count bytes of format from src to dst, scaled by the volume word (0xFFFF: as is).
void ApplyVolume(const WaveFormat& format, uint32_t volume, const uint8_t* src, uint8_t* dst,
                 size_t count);

// Whether format is one this layer plays: PCM, 1 or 2 channels, 8 or 16 bits, consistent
// block and byte rates, 1000..384000 Hz.
bool IsPlayableFormat(const WaveFormat& format);

// Backend constructors; each returns kWaveOk and a device, or an error code.
WaveResult OpenAlsaDevice(const std::string& name, const WaveFormat& format, WaveTarget* target,
                          WaveDevice** device);
WaveResult QueryAlsaDevice(const std::string& name, const WaveFormat& format);
WaveResult OpenNullDevice(const WaveFormat& format, WaveTarget* target, WaveDevice** device);
WaveResult OpenTestDevice(const WaveFormat& format, WaveTarget* target, WaveDevice** device);
WaveResult QueryTestDevice(const WaveFormat& format);
