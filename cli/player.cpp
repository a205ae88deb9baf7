#include "cli/player.h"

#include "cli/capture_output.h"
#include "cli/configure.h"
#include "cli/planned_run.h"
#include "cli/signals.h"
#include "cli/statusline.h"
#include "cli/terminal_text.h"
#include "cli/wakeup.h"
#include "engine/capture.h"
#include "engine/session.h"
#include "engine/waveout.h"
#include "platform/audio/headless_target.h"
#include "platform/audio/wave_device.h"
#include "platform/msgbox/msgbox.h"
#include "players/playcheck.h"
#include "players/playlist.h"
#include "players/song.h"
#include "players/songfile.h"
#include "players/vtx_exchange.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The main thread sleeps until the playback thread ends or a stop signal comes; it wakes on
// its own only to redraw a status line that is shown (at 4 Hz: the seconds shown lag by a
// quarter of one at most), and every kPoll once a stop was asked for (see the loop), or when
// a stop flag cannot wake it (no descriptor left, or a flag that is not the signals' own).
constexpr auto kPoll = std::chrono::milliseconds(50);
constexpr auto kRedraw = std::chrono::milliseconds(250);
constexpr auto kNoBound = std::chrono::milliseconds(-1);

void PrintNoDevice(const std::string& device) {
    std::fprintf(stderr,
                 "ovix-play: no sound device (\"%s\"): render to a file with --wav FILE, or "
                 "play silently with --device null\n",
                 TerminalText(device).c_str());
}

// Passes frames on to the WAV file and counts them, so the main thread can show the time
// rendered without touching the file sink.
class CountingSink final : public FrameSink {
  public:
    explicit CountingSink(FrameSink& inner) : inner_(inner) {}
    bool WriteFrame(const uint8_t* bytes, size_t count) override {
        frames_.fetch_add(1, std::memory_order_relaxed);
        return inner_.WriteFrame(bytes, count);
    }
    uint64_t Frames() const { return frames_.load(std::memory_order_relaxed); }

  private:
    FrameSink& inner_;
    std::atomic<uint64_t> frames_{0};
};

// The writer of a live run: takes nothing, never fails.
class IdleWriter final : public OutputWriter {
  public:
    bool Start() override { return true; }
    bool WriteFrame(const uint8_t*, size_t) override { return false; }
    WriteStatus Finish() override { return WriteStatus::Ok; }
    WriteStatus Status() const override { return WriteStatus::Ok; }
    std::string ErrorText() const override { return "ok"; }
};

// The dialog's Stop: the playback winds down, and no further song of a list starts.
void RequestStop() {
    session.stopflag = 1;
    session.playingflag = 0;
    playlistflag = 0;
    WakeWaveOutputWaits();
}

} // namespace

int RunPlayer(const PlayOptions& options, const std::vector<std::string>& files,
              const std::atomic<int>& interrupted) {
    StatusLine status(!options.quiet && isatty(STDERR_FILENO) == 1);
    BoxWatch boxes(status);
    SetAudioDevice(options.device);
    ConfigureSession(options);
    const bool capture = !options.wavpath.empty();
    const OutputFormat& format = kOutputFormats[options.format];
    const uint16_t channels = format.stereo != 0 ? 2 : 1;
    const uint16_t bits = format.bits16 != 0 ? 16 : 8;

    // The writer is there in live play too (unused), so the loop below has one shape.
    IdleWriter idle;
    CaptureOutput output(RequestStop);
    if (capture) {
        const int opened = output.Open(options, files);
        if (opened != kExitOk) return opened;
    }
    OutputWriter& wav = capture ? output.Writer() : idle;
    CountingSink counter(wav);
    PlanSink plansink(counter, SampleFormat{format.bits16 != 0, channels}, [] {
        session.stopflag = 1; // the plan's end: this song ends, the next one starts
    });
    if (capture) {
        session.framesink = &counter;
    } else {
        WaveFormat wf;
        wf.nChannels = channels;
        wf.nSamplesPerSec = static_cast<uint32_t>(options.rate);
        wf.wBitsPerSample = bits;
        wf.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
        wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
        if (WaveOutQuery(wf) == kWaveBadDevice) {
            PrintNoDevice(AudioDevice());
            return kExitFailed;
        }
    }

    const uint32_t volume = VolumeWord(options.m_volume);
    HeadlessWaveTarget target({
        [&] {
            ApplyLiveSettings(options);
            // The volume acts on the device, as the dialog's slider does; under the output's
            // lock, since the playback thread may close the device at the same moment.
            (void)SetWaveOutputVolume(volume);
        },
        [] { return BufferDone(); },
        {},
    });
    if (!target.Started()) {
        ShowMessageBox("couldn't start the thread", kAppName, BoxIcon::None, BoxOwner::Dialog);
        return kExitFailed;
    }
    session.callbackwindow = &target;

    bool failed = false, stopped = false;
    // With a plan the run expands playlists itself, so that each song gets the plan.
    const bool planned = options.Planned();
    // Stopped: by a signal or a failed write (not by playingflag, which the main thread sets
    // only after the playback thread has started).
    PlannedRun run{plansink, PlanFromOptions(options), [&] { return boxes.Count(); },
                   [&] { return interrupted.load() != 0 || wav.Status() != WriteStatus::Ok; },
                   !capture};
    // The wait of the loop below: the end of the playback thread, and a stop signal when the
    // run's stop flag is the signals' own.
    Wakeup finished;
    const int stopfd = &interrupted == &StopSignal() ? StopSignalFd() : -1;
    const bool wakeable = finished.Valid() && stopfd >= 0;
    for (const std::string& file : files) {
        if (interrupted.load() != 0) break;
        if (wav.Status() != WriteStatus::Ok) break; // the first failed write ends the run
        const PlayCheck check = CheckPlayName(file);
        if (check != PlayCheck::Ok) {
            // Refused as the Play command refuses: its message, and the file is not loaded.
            ShowMessageBox(PlayCheckMessage(check), kAppName, BoxIcon::None, BoxOwner::Dialog);
            failed = true;
            continue;
        }
        const uint64_t boxesbefore = boxes.Count();
        ConfigureSession(options); // a new Play rebuilds the mask from the pan choices
        session.stopflag = 0;
        session.firstbuffer = 1;
        const bool playlist = IsPlaylistName(file);
        std::atomic<bool> done{false};
        finished.Clear();
        std::thread playback;
        // Set before the thread starts: a planned run reads it as "not stopped" at once.
        session.playingflag = 1;
        try {
            playback = std::thread([&] {
                if (planned)
                    PlayPlanned(file, run);
                else if (playlist)
                    PlayPlaylist(file);
                else
                    PlaySong(file);
                done = true;
                finished.Set(); // after the store: the main thread's wait ends and sees it
            });
        } catch (const std::system_error&) {
            session.playingflag = 0;
            ShowMessageBox("couldn't start the thread", kAppName, BoxIcon::None, BoxOwner::Dialog);
            failed = true;
            break;
        }
        const auto start = Clock::now();
        const uint64_t framesbefore = counter.Frames();
        while (!done.load()) {
            if (interrupted.load() != 0) {
                // Asked again at every look: a VTX song clears a stop that came while it
                // waited for tarnok when its output opens, and Ctrl-C must still end it.
                RequestStop();
                stopped = true;
            }
            const uint64_t seconds =
                capture
                    ? (counter.Frames() - framesbefore) / 50
                    : options.startframe / 50 + // live play from --start counts from there
                          static_cast<uint64_t>(
                              std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start)
                                  .count());
            // Until the song has opened, the text is still the previous song's (or empty).
            // The line is only a view: when memory runs out for its text, the song plays on
            // and its thread is still awaited (a joinable thread must never be unwound).
            try {
                const std::string text = nowplaying.Get();
                status.Show(text.empty() ? file : text, session.progresspercent.load(), seconds);
            } catch (const std::bad_alloc&) {
            }
            // Once stopped, the stop is asked again every kPoll (see above); the stop signal's
            // descriptor stays readable from then on, so it is left out of the wait.
            auto timeout = stopped || !wakeable ? kPoll : kNoBound;
            if (status.Enabled() && timeout != kPoll) timeout = kRedraw;
            WaitReadable({finished.Fd(), stopped ? -1 : stopfd}, timeout);
            finished.Clear();
        }
        playback.join();
        status.Clear();
        if (boxes.Count() != boxesbefore) failed = true;
        if (boxes.NoDevice()) {
            PrintNoDevice(AudioDevice());
            break;
        }
    }
    target.WaitIdle();
    session.callbackwindow = nullptr;
    session.framesink = nullptr;

    if (capture) {
        const int closed = output.Close(counter.Frames(), options.quiet);
        if (closed != kExitOk) return closed;
    }
    if (stopped || interrupted.load() != 0) return kExitInterrupted;
    return failed ? kExitFailed : kExitOk;
}
