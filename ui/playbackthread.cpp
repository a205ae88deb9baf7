#include "ui/playbackthread.h"

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "engine/session.h"
#include "engine/waveout.h"
#include "players/song.h"

namespace {
std::thread playback; // user-interface thread only
std::atomic<bool> running{false};
} // namespace

bool StartPlaybackThread(std::function<void()> routine) {
    if (running.load()) return false;
    if (playback.joinable()) playback.join(); // the previous one has returned
    running = true;
    try {
        playback = std::thread([r = std::move(routine)] {
            r();
            running = false;
        });
    } catch (const std::system_error&) {
        running = false;
        return false;
    }
    return true;
}

bool PlaybackThreadRunning() {
    return running.load();
}

void StopPlaybackAndWait(const std::function<void()>& pump) {
    if (!playback.joinable()) return;
    while (running.load()) {
        // Asked again on every pass: a song that opens its output after the first request
        // (a VTX file still being unpacked) clears stopflag, and a playlist just starting sets
        // playlistflag; asked once, either would play on to its end, or for ever at speed 0.
        session.stopflag = 1;
        playlistflag = 0;
        WakeWaveOutputWaits();
        if (pump) pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    playback.join();
}
