// Real-time playback through the engine on the null device, as ovix-play plays: the renderer
// on this thread, the buffer-done step on a headless message loop, the device's own thread.
// Counts the process's context switches (every thread's wakeups) and CPU per second of
// sound; a waiting renderer or step that polled would show here, not in the render time.
#include "engine/chip.h"
#include "engine/render.h"
#include "engine/session.h"
#include "engine/waveout.h"
#include "platform/audio/headless_target.h"
#include "platform/audio/wave_device.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// range(0): frames per packet (maxpacket). Each iteration plays 4 s of sound in real time.
void BM_PlaybackWakeups(benchmark::State& state) {
    SetAudioDevice("null");
    HeadlessWaveTarget target({nullptr, [] { return BufferDone(); }, nullptr});
    session.callbackwindow = &target;
    constexpr int kFrames = 200;
    double switches = 0, cpu = 0, sounded = 0;
    for (auto _ : state) {
        session.SBStereo = 1;
        session.SB16Bits = 1;
        session.SBRate = 44100;
        session.SBOversample = 1;
        session.maxpacket = static_cast<int32_t>(state.range(0));
        SetupSession();
        ResetChip();
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        OpenWaveOutput();
        for (int f = 0; f < kFrames && session.stopflag.load() == 0; ++f) {
            AppendEvent(0, static_cast<uint8_t>(f), 0);
            AppendEvent(7, 0x3E, 0);
            AppendEvent(8, 12, 0);
            RenderFrame();
        }
        session.stopflag = 1;
        WaitWaveOutputEnd();
        session.stopflag = 0;
        target.WaitIdle();
        getrusage(RUSAGE_SELF, &after);
        FreeSession();
        switches += static_cast<double>(after.ru_nvcsw - before.ru_nvcsw + after.ru_nivcsw -
                                        before.ru_nivcsw);
        cpu += Seconds(after.ru_utime) - Seconds(before.ru_utime) + Seconds(after.ru_stime) -
               Seconds(before.ru_stime);
        sounded += kFrames / 50.0;
    }
    session.callbackwindow = nullptr;
    SetAudioDevice("");
    state.counters["wakeups/s"] = switches / sounded;
    state.counters["cpu %"] = 100 * cpu / sounded;
}
BENCHMARK(BM_PlaybackWakeups)
    ->Arg(32)
    ->Arg(4)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace
