// A song through the real ALSA backend, into ALSA's file PCM (no sound card needed): the
// engine's hand-off, the backend's own pacing and its piece-by-piece reading, end to end.
//
// Not labelled "threads" on purpose: a real device reads a queued buffer while it plays, and by
// design the renderer may write a packet into such a buffer (the first packet, or
// any packet on a machine too slow for real time). That only affects the sound, but it is a
// data race by the letter, and ThreadSanitizer under load would report it. This test holds
// the first packet back until both silent buffers are home, so it never writes a playing one.
#include "engine/capture.h"
#include "engine/chip.h"
#include "engine/render.h"
#include "engine/session.h"
#include "engine/waveout.h"
#include "platform/audio/headless_target.h"
#include "platform/msgbox/recording.h"
#include "tests/support/fades.h"
#include "tests/support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace {

constexpr int32_t kPacket = 2; // frames per packet: 40 ms at 22050 Hz
constexpr int kPackets = 6;

bool WaitFor(const std::function<bool()>& pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Configure() {
    session.SBStereo = 0;
    session.SB16Bits = 1;
    session.SBRate = 22050;
    session.SBOversample = 1;
    session.maxpacket = kPacket;
    session.channelmask = 0x88;
    SetupSession();
    ResetNoiseSeed();
    ResetChip();
}

// Frame f: channel A, tone off, at a volume of its own per packet, never 0: every rendered
// 16-bit sample has a nonzero byte, unlike the silent buffers' zero bytes.
void ScriptFrame(int f) {
    AppendEvent(7, 0x3F, 0);
    AppendEvent(8, static_cast<uint8_t>(1 + (f / kPacket) % 15), 0);
}

std::vector<uint8_t> Captured() {
    MemoryFrameSink sink;
    session.framesink = &sink;
    Configure();
    OpenWaveOutput();
    for (int f = 0; f < kPackets * kPacket; ++f) {
        ScriptFrame(f);
        RenderFrame();
    }
    session.stopflag = 1;
    WaitWaveOutputEnd();
    session.stopflag = 0;
    session.framesink = nullptr;
    FreeSession();
    return sink.bytes;
}

TEST(AlsaSong, FilePcmHoldsTheSilentBuffersThenEveryPacketInOrderThenSilence) {
    const TestFolder folder("ovix-alsa-song");
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder / "out.raw";
    const std::vector<uint8_t> packets = Captured();

    RecordingBoxPresenter boxes;
    SetAudioDevice("file:'" + path + "',raw");
    HeadlessWaveTarget target({nullptr, [] { return BufferDone(); }, nullptr});
    session.callbackwindow = &target;
    Configure();
    const auto start = std::chrono::steady_clock::now();
    OpenWaveOutput();
    ASSERT_TRUE(boxes.Boxes().empty()) << boxes.Texts()[0];
    // Both silent buffers home, silent fillers in flight: the late start, which never writes
    // into a buffer that is playing.
    ASSERT_TRUE(WaitFor([&] { return target.Handled() >= 2; }));
    for (int f = 0; f < kPackets * kPacket && session.stopflag.load() == 0; ++f) {
        ScriptFrame(f);
        RenderFrame();
    }
    session.stopflag = 1;
    WaitWaveOutputEnd();
    const auto took = std::chrono::steady_clock::now() - start;
    session.stopflag = 0;
    FreeSession();
    target.WaitIdle();
    session.callbackwindow = nullptr;
    SetAudioDevice("");
    EXPECT_TRUE(boxes.Boxes().empty());

    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    const size_t packet = packets.size() / kPackets;
    const auto first = std::find_if(file.begin(), file.end(), [](uint8_t b) { return b != 0; });
    // Whole silent buffers (two, then fillers); the song's first samples are faded from 0.
    const size_t silent = static_cast<size_t>(first - file.begin()) / packet * packet;
    EXPECT_GE(silent, 3 * packet);
    const size_t heard = file.size() - silent;
    // Every packet, in order, faded in over the first 5 ms (110 frames) and out over the last;
    // then, until the stop's close at the next message, silence: never the older packet still
    // held by the buffer queued behind the last one.
    ASSERT_GE(heard, packets.size());
    ExpectFaded(file, silent / 2, packets, packets.size() / 2, 1, 110, true, true);
    EXPECT_LE(heard - packets.size(), packet);
    const auto tail = file.begin() + static_cast<ptrdiff_t>(silent + packets.size());
    EXPECT_EQ(std::count(tail, file.end(), uint8_t{0}), file.end() - tail);
    // The file PCM takes data at once; the backend's clock kept real time all the same (less
    // the piece it hands over ahead of its time).
    const auto sounded = std::chrono::milliseconds(file.size() * 1000 / (22050 * 2));
    EXPECT_GE(took + std::chrono::milliseconds(60), sounded);
}

} // namespace
