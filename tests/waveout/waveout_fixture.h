// A song on the test device: the test plays the device's clock and runs the buffer-done step
// itself, one call per posted message, while a player thread renders.
#pragma once

#include "engine/capture.h"
#include "engine/chip.h"
#include "engine/render.h"
#include "engine/session.h"
#include "engine/waveout.h"
#include "platform/audio/test_device.h"
#include "platform/msgbox/recording.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// Counts the device's messages; the test handles them.
struct CountingTarget final : WaveTarget {
    void PostWaveDone(WaveHeader*) override { ++posts; }
    std::atomic<int> posts{0};
};

// Polls pred every millisecond; false after 10 s (a generous bound, not a timing check).
inline bool WaitFor(const std::function<bool()>& pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline constexpr int32_t kPacket = 2; // frames per packet in these tests

// Frame f of the script: packet p = f / kPacket + 1 sounds channel A at volume p.
inline void ScriptFrame(int f) {
    AppendEvent(7, 0x3F, 0);
    AppendEvent(8, static_cast<uint8_t>((f / kPacket + 1) % 16), 0);
}

class WaveOutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetAudioDevice("test");
        ResetTestDevice();
        session.callbackwindow = &target;
    }
    void TearDown() override {
        session.stopflag = 1;
        if (player.joinable()) player.join();
        // Play on to the close, as the device would, so the handshake need not time out.
        for (int i = 0; i < 8 && GetTestDeviceState().open; ++i)
            if (FinishTestBuffer() == 1 && session.callbackwindow.load() == &target) BufferDone();
        WaitWaveOutputEnd();
        session.stopflag = 0;
        FreeSession();
        session.framesink = nullptr;
        session.callbackwindow = nullptr;
        ResetTestDevice();
        SetAudioDevice("");
    }
    static void Configure(int32_t stereo, int32_t bits16, int32_t rate, int32_t maxpacket) {
        session.SBStereo = stereo;
        session.SB16Bits = bits16;
        session.SBRate = rate;
        session.SBOversample = 1;
        session.maxpacket = maxpacket;
        session.channelmask = 0x88;
        SetupSession();
        ResetNoiseSeed();
        ResetChip();
    }
    // 16-bit mono 22050 Hz, kPacket frames a packet: small and every packet distinct.
    void OpenSmall() {
        Configure(0, 1, 22050, kPacket);
        OpenWaveOutput();
    }
    // Renders the script on the player thread until stopflag or frames frames.
    void StartPlayer(int frames = 1000) {
        player = std::thread([this, frames] {
            for (int f = 0; f < frames && session.stopflag.load() == 0; ++f) {
                ScriptFrame(f);
                RenderFrame();
                ++rendered;
            }
        });
    }
    // The player has returned from `calls` calls and waits in step 9 of the next one:
    // framesleft stays 0 only there. Reading it also orders the packet's bytes before us.
    void ExpectBlockedAfter(int calls) {
        ASSERT_TRUE(WaitFor([&] {
            return rendered.load() == calls && session.framesleft.load() == 0;
        })) << rendered.load();
    }
    // The bytes of packets first..last (1-based) of the script, from a capture run.
    static std::vector<uint8_t> Packets(int first, int last) {
        MemoryFrameSink sink;
        session.framesink = &sink;
        Configure(0, 1, 22050, kPacket);
        OpenWaveOutput();
        for (int f = 0; f < last * kPacket; ++f) {
            ScriptFrame(f);
            RenderFrame();
        }
        session.stopflag = 1;
        WaitWaveOutputEnd();
        session.stopflag = 0;
        session.framesink = nullptr;
        const size_t packet = sink.bytes.size() / static_cast<size_t>(last);
        return {sink.bytes.begin() + static_cast<ptrdiff_t>((first - 1) * packet),
                sink.bytes.end()};
    }
    static std::vector<WaveHeader*> Queue() { return GetTestDeviceState().queue; }
    static WaveHeader* H(int i) { return &session.waveheader[i]; }

    RecordingBoxPresenter boxes;
    CountingTarget target;
    std::thread player;
    std::atomic<int> rendered{0};
};
