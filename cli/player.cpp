#include "cli/player.h"

#include "cli/configure.h"
#include "cli/planned_run.h"
#include "cli/replacing_file.h"
#include "cli/same_file.h"
#include "cli/sndfile_writer.h"
#include "cli/statusline.h"
#include "cli/terminal_text.h"
#include "cli/wav_writer.h"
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
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How often the main thread looks at the playback (and redraws the status line).
constexpr auto kPoll = std::chrono::milliseconds(50);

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

// Standard output can take the true sizes at the end: a regular file written from its start,
// not in append mode (where pwrite would append). A pipe gets the streaming header.
bool StdoutRewritable() {
    struct stat st {};
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    return fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) && flags != -1 &&
           (flags & O_APPEND) == 0 && lseek(STDOUT_FILENO, 0, SEEK_CUR) == 0;
}

// The dialog's Stop: the playback winds down, and no further song of a list starts.
void RequestStop() {
    session.stopflag = 1;
    session.playingflag = 0;
    playlistflag = 0;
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

    // "-o -": WAV on standard output, for pipes.
    const bool tostdout = capture && options.wavpath == "-";
    const OutputKind kind = tostdout ? OutputKind::Wav : OutputKindOf(options.wavpath);
    // Checked before anything is created: the output must not be any song the run reaches.
    if (capture && !tostdout) {
        const std::string song = SongAtOutput(options.wavpath, files);
        if (!song.empty()) {
            std::fprintf(stderr, "ovix-play: --wav %s would overwrite a song it is to play (%s)\n",
                         TerminalText(options.wavpath).c_str(), TerminalText(song).c_str());
            return kExitUsage;
        }
        const std::string problem = OutputFormatProblem(kind, static_cast<uint32_t>(options.rate));
        if (!problem.empty()) {
            std::fprintf(stderr, "ovix-play: %s: %s\n", TerminalText(options.wavpath).c_str(),
                         problem.c_str());
            return kExitUsage;
        }
    }
    ReplacingFile out;
    int fd = -1;
    bool seekable = false;
    if (tostdout) {
        fd = STDOUT_FILENO;
        seekable = StdoutRewritable();
    } else if (capture) {
        std::string error;
        if (!out.Open(options.wavpath, error)) {
            std::fprintf(stderr, "ovix-play: %s: cannot create the file (%s)\n",
                         TerminalText(options.wavpath).c_str(), error.c_str());
            return kExitFailed;
        }
        fd = out.Fd();
        seekable = out.Seekable();
    }
    const auto rate = static_cast<uint32_t>(options.rate);
    std::unique_ptr<OutputWriter> writer;
    if (kind == OutputKind::Wav)
        writer = std::make_unique<WavWriter>(fd, seekable, rate, channels, bits, RequestStop);
    else
        writer = std::make_unique<SndfileWriter>(fd, kind, rate, channels, bits, RequestStop);
    OutputWriter& wav = *writer;
    CountingSink counter(wav);
    PlanSink plansink(counter, SampleFormat{format.bits16 != 0, channels}, [] {
        session.stopflag = 1; // the plan's end: this song ends, the next one starts
    });
    if (capture) {
        if (!wav.Start()) {
            std::fprintf(stderr, "ovix-play: %s: %s\n", TerminalText(options.wavpath).c_str(),
                         wav.ErrorText().c_str());
            return kExitFailed;
        }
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
    session.callbackwindow = &target;

    bool failed = false, stopped = false;
    // With a plan the run expands playlists itself, so that each song gets the plan.
    const bool planned = options.Planned();
    // Stopped: by a signal or a failed write (not by playingflag, which the main thread sets
    // only after the playback thread has started).
    PlannedRun run{plansink, PlanFromOptions(options), [&] { return boxes.Count(); },
                   [&] { return interrupted.load() != 0 || wav.Status() != WriteStatus::Ok; }};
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
        std::thread playback;
        try {
            playback = std::thread([&] {
                if (planned)
                    PlayPlanned(file, run);
                else if (playlist)
                    PlayPlaylist(file);
                else
                    PlaySong(file);
                done = true;
            });
        } catch (const std::system_error&) {
            ShowMessageBox("couldn't start the thread", kAppName, BoxIcon::None, BoxOwner::Dialog);
            failed = true;
            break;
        }
        session.playingflag = 1;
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
                capture ? (counter.Frames() - framesbefore) / 50
                        : static_cast<uint64_t>(
                              std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start)
                                  .count());
            // Until the song has opened, the text is still the previous song's (or empty).
            const std::string text = nowplaying.Get();
            status.Show(text.empty() ? file : text, session.progresspercent.load(), seconds);
            std::this_thread::sleep_for(kPoll);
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
        // A failed write leaves the target as it was; a stop or the end keeps a whole file.
        const WriteStatus written = wav.Finish();
        std::string error;
        if (written == WriteStatus::WriteFailed) {
            out.Discard();
            std::fprintf(stderr, "ovix-play: %s: %s%s\n", TerminalText(options.wavpath).c_str(),
                         wav.ErrorText().c_str(), tostdout ? "" : "; the file is left as it was");
            return kExitFailed;
        }
        if (!tostdout && !out.Commit(error)) {
            std::fprintf(stderr, "ovix-play: %s: cannot write the file (%s)\n",
                         TerminalText(options.wavpath).c_str(), error.c_str());
            return kExitFailed;
        }
        if (written != WriteStatus::Ok) {
            std::fprintf(stderr, "ovix-play: %s: %s; it holds what fits\n",
                         TerminalText(options.wavpath).c_str(), wav.ErrorText().c_str());
            return kExitFailed;
        }
        if (!options.quiet) {
            const uint64_t seconds = counter.Frames() / 50;
            std::fprintf(stderr, "ovix-play: wrote %s (%llu:%02llu)\n",
                         TerminalText(options.wavpath).c_str(),
                         static_cast<unsigned long long>(seconds / 60),
                         static_cast<unsigned long long>(seconds % 60));
        }
    }
    if (stopped || interrupted.load() != 0) return kExitInterrupted;
    return failed ? kExitFailed : kExitOk;
}
