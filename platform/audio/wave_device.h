// The wave-out device layer: query a PCM format, open a device that reports every played
// buffer to a WaveTarget, queue buffers that it reads while it plays them, pause, reset, close
// and set the volume. Backends by device name: an ALSA PCM, "null" (silent, paced by the
// clock) and "test" (its clock driven by a test, see test_device.h). No Qt, no exceptions.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Result of every device call: 0 is success, anything else an error code shown to the user
// in decimal ("couldn't write the buffer %d!").
using WaveResult = int32_t;
inline constexpr WaveResult kWaveOk = 0;
inline constexpr WaveResult kWaveError = 1;         // unspecified device failure
inline constexpr WaveResult kWaveBadDevice = 2;     // no such device (no sound card)
inline constexpr WaveResult kWaveInvalidHandle = 5; // null or closed device
inline constexpr WaveResult kWaveNoMemory = 7;
inline constexpr WaveResult kWaveInvalidParam = 11; // e.g. no callback target
inline constexpr WaveResult kWaveBadFormat = 32;    // the device cannot play the format
inline constexpr WaveResult kWaveStillPlaying = 33; // header still queued
inline constexpr WaveResult kWaveUnprepared = 34;   // header not prepared

inline constexpr uint16_t kWaveFormatPcm = 1;

// The PCM format of a song's output.
struct WaveFormat {
    uint16_t wFormatTag = kWaveFormatPcm;
    uint16_t nChannels = 2;
    uint32_t nSamplesPerSec = 44100;
    uint32_t nAvgBytesPerSec = 176400; // nSamplesPerSec * nBlockAlign
    uint16_t nBlockAlign = 4;          // nChannels * bytes per sample
    uint16_t wBitsPerSample = 16;      // 8 (unsigned) or 16 (signed little-endian)
    uint16_t cbSize = 0;
};

// Header flags.
inline constexpr uint32_t kWaveHeaderDone = 0x01;     // the device has played it
inline constexpr uint32_t kWaveHeaderPrepared = 0x02; // prepared for this device
inline constexpr uint32_t kWaveHeaderInQueue = 0x10;  // queued and not yet played

// Describes one buffer given to the device: length bytes from data. flags belong to the
// device once the header is prepared. data stays owned by the caller.
struct WaveHeader {
    uint8_t* data = nullptr;
    uint32_t length = 0; // bytes given to the device: one packet
    std::atomic<uint32_t> flags{0};
    uint32_t loops = 0;
};

// A "buffer done" message whose header is queued again is a closed device's late message: the
// device gave the buffer back at its reset, and the next song has already requeued the same
// header. Running the buffer-done step for it would queue a buffer that is still playing.
inline bool IsLateWaveDone(const WaveHeader* header) {
    return header != nullptr && (header->flags.load() & kWaveHeaderInQueue) != 0;
}

struct WaveDevice; // an open device; only the functions below touch it

// Receiver of the device's "buffer done" messages. PostWaveDone is called on a device thread
// (or, for the test device, on the thread that advances its clock) and must only enqueue.
struct WaveTarget {
    virtual ~WaveTarget() = default;
    // One message per played (or reset) buffer, in the order the device finished them.
    virtual void PostWaveDone(WaveHeader* header) = 0;
};

// Device selection: "default" or any ALSA PCM name, "null", or "test". Initially the value of
// the environment variable OVIX_AUDIO_DEVICE, or "default" when it is unset or empty.
void SetAudioDevice(const std::string& name); // empty: back to the environment's choice
std::string AudioDevice();

// Whether the selected device can play format: kWaveOk or kWaveBadFormat (or kWaveBadDevice).
WaveResult WaveOutQuery(const WaveFormat& format);
// Opens the selected device for format; messages go to target (nullptr: kWaveInvalidParam).
// Fails (never hangs) when there is no such device. *device is set only on success.
WaveResult WaveOutOpen(WaveDevice** device, const WaveFormat& format, WaveTarget* target);
// Stops playback at once and gives every queued buffer back (one message each).
WaveResult WaveOutReset(WaveDevice* device);
// Holds playback where it is; queued buffers stay queued (until Reset or Close).
WaveResult WaveOutPause(WaveDevice* device);
WaveResult WaveOutPrepareHeader(WaveDevice* device, WaveHeader* header);
// kWaveStillPlaying while the header is queued.
WaveResult WaveOutUnprepareHeader(WaveDevice* device, WaveHeader* header);
// Queues a prepared header behind the others; its bytes are read while it plays.
WaveResult WaveOutWrite(WaveDevice* device, WaveHeader* header);
// The song's output ends with header: whatever the device plays after it (until a reset) is
// silence, never an older packet still queued behind it. A header no longer queued has
// played already: silence from now on.
WaveResult WaveOutEndAfter(WaveDevice* device, WaveHeader* header);
// Closes and frees the device (resetting it first, without further messages).
WaveResult WaveOutClose(WaveDevice* device);
// Volume word: low 16 bits left, high 16 bits right, 0xFFFF full; applied to the samples as
// they are played (mono uses the left word).
WaveResult WaveOutSetVolume(WaveDevice* device, uint32_t volume);
// The parameters the system's PCM was opened with, in ALSA's names: "U8 1 22050" (sample
// format, channels, rate); empty for the null and test devices. For tests and diagnostics.
std::string WaveOutPcmParams(WaveDevice* device);
// The device's current volume word (0xFFFFFFFF after open); 0 for nullptr.
uint32_t WaveOutGetVolume(WaveDevice* device);
