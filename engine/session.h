// The one playback state of the run: output configuration, per-song values, frame and wave
// buffers, the packet cursor and the flags through which the user-interface thread, the
// playback thread and the buffer-done step meet. No locks: every field that two threads
// share is atomic; the rest belongs to the playback thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/audio/wave_device.h" // WaveHeader

struct FrameSink; // engine/capture: takes each frame's bytes instead of a device

// The stop request. Setting it wakes the hand-off waits of engine/waveout, whoever sets it
// (Stop, a signal's watcher, a frame limit, a failed write), so those waits block untimed.
class StopFlag {
  public:
    int32_t load() const { return value_.load(); }
    operator int32_t() const { return value_.load(); }
    void store(int32_t v);
    int32_t exchange(int32_t v);
    StopFlag& operator=(int32_t v) {
        store(v);
        return *this;
    }

  private:
    std::atomic<int32_t> value_{0};
};

// Sentinel of lastleft/lastright: there is no previous sample yet.
inline constexpr int32_t kNoSample = 99999999;

struct PlaybackSession {
    // Output configuration, written by the user-interface thread.
    std::atomic<int32_t> SBStereo{1};
    std::atomic<int32_t> SB16Bits{1};
    std::atomic<int32_t> SBRate{45454};
    std::atomic<uint32_t> SBOversample{1};
    std::atomic<int32_t> maxpacket{32};      // frames per packet, kept at 1 or more
    std::atomic<uint32_t> channelmask{0xC6}; // low 8 bits: see engine/chip.h
    std::atomic<double> speedfactor{1.0};
    std::atomic<int32_t> quality{0}; // 0 default, 1 hq (engine/render_hq.h)

    // Per-song values, set by SetupSession (and buffersize by OpenWaveOutput).
    int32_t SBSamples = 0;    // output samples per frame: SBRate / 50 + 1
    int32_t channelcount = 0; // 2 in stereo, else 1
    int32_t framewords = 0;   // SBSamples * channelcount
    std::atomic<int32_t> buffersize{0};

    // Frame buffers (playback thread only), from SetupSession to FreeSession.
    std::vector<uint16_t> chipbuffer;  // SBOversample * framewords raw chip words
    std::vector<uint16_t> framebuffer; // framewords averaged and smoothed words
    std::vector<uint8_t> framebytes;   // framewords * 2 PCM bytes

    // Wave buffers, from OpenWaveOutput (playback thread) to CloseWaveOutput (buffer-done step).
    std::atomic<uint8_t*> wavebuffer[2] = {nullptr, nullptr}; // each 2 * buffersize bytes
    WaveHeader waveheader[2];
    std::atomic<WaveDevice*> device{nullptr};

    // Packet cursor and hand-off state.
    uint8_t* Bufferpointer = nullptr; // playback thread only
    std::atomic<int32_t> framesleft{32};
    std::atomic<int32_t> orderflag{1};
    std::atomic<int32_t> readyflag{0};
    std::atomic<int32_t> startedflag{0};

    // Control fields.
    StopFlag stopflag;
    std::atomic<int32_t> playingflag{0};
    std::atomic<uint32_t> progresspercent{0};

    // Values the dialog hands to the playback side.
    std::atomic<int32_t> firstbuffer{0};
    std::atomic<WaveTarget*> callbackwindow{nullptr};

    // Capture mode (ours): with a sink, RenderFrame hands it every frame and never waits.
    std::atomic<FrameSink*> framesink{nullptr};

    // Smoothing state, carried from frame to frame (playback thread).
    int32_t lastleft = kNoSample;
    int32_t lastright = kNoSample;
};

extern PlaybackSession session;

inline constexpr uint32_t kMaxEvents = 10000;
inline constexpr uint32_t kFrameTicks = 71680; // host CPU ticks per 1/50-s frame

// The timed register writes of the current frame, applied in queue order (playback thread).
struct FrameEventQueue {
    uint8_t registers[kMaxEvents];
    uint8_t values[kMaxEvents];
    uint32_t stamps[kMaxEvents]; // ticks from the start of the frame
    uint32_t count = 0;
};

extern FrameEventQueue eventqueue;

// Appends one write. A frame has room for kMaxEvents writes; the surplus is dropped (returns
// false) rather than refused as a whole, so the writes that fit still sound.
bool AppendEvent(uint8_t reg, uint8_t value, uint32_t stamp);
inline void ClearEvents() {
    eventqueue.count = 0;
}

// Sets SBSamples, channelcount and framewords from SBRate, SBStereo and SBOversample (0 taken
// as 1; maxpacket below 1 taken as 1) and allocates the three frame buffers. Once per song.
void SetupSession();
// Frees the frame buffers; called when the player has returned.
void FreeSession();
