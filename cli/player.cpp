#include "cli/player.h"

#include "cli/configure.h"
#include "cli/statusline.h"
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

// How often the main thread looks at the playback (and redraws the status line).
constexpr auto kPoll = std::chrono::milliseconds(50);

// The boxes whose text says the output could not be had at all.
bool IsDeviceFailure(const std::string& text) {
    return text == "couldn't open wave device" || text == "your device doesn't support it";
}

void PrintNoDevice(const std::string& device) {
    std::fprintf(stderr,
                 "ovix-play: no sound device (\"%s\"): render to a file with --wav FILE, or "
                 "play silently with --device null\n",
                 device.c_str());
}

// Boxes after which the song still plays: the VTX player unpacks in process when tarnok
// cannot help. Every other box of the playback side means a file was not (fully) played.
constexpr const char* kNoticePrefixes[] = {
    "couldn't start tarnok.exe",
    "Couldn't open the uncompressed file",
};

} // namespace

bool IsPlaybackNotice(const std::string& text) {
    for (const char* prefix : kNoticePrefixes)
        if (text.rfind(prefix, 0) == 0) return true;
    return false;
}

namespace {

// Shows every box on stderr as the console presenter does, with the status line out of the
// way, and counts those that mean something could not be played.
class BoxWatch {
  public:
    explicit BoxWatch(StatusLine& status) {
        SetBoxPresenter([this, &status](const MessageBoxRequest& box) {
            status.Interrupt([&] { ConsoleBoxPresenter(box); });
            if (IsDeviceFailure(box.text)) nodevice_ = true;
            if (!IsPlaybackNotice(box.text)) ++count_;
        });
    }
    ~BoxWatch() { SetBoxPresenter(nullptr); }
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;
    uint64_t Count() const { return count_; }
    bool NoDevice() const { return nodevice_; }

  private:
    std::atomic<uint64_t> count_{0};
    std::atomic<bool> nodevice_{false};
};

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

// Takes the first frame of a song and asks it to stop: the player has filled SongInfo by then.
class ProbeSink final : public FrameSink {
  public:
    bool WriteFrame(const uint8_t*, size_t) override {
        session.stopflag = 1;
        return true;
    }
};

// The dialog's Stop: the playback winds down, and no further song of a list starts.
void RequestStop() {
    session.stopflag = 1;
    session.playingflag = 0;
    playlistflag = 0;
    WakeWaveOutputWaits();
}

const char* WavResultText(WavResult r) {
    switch (r) {
    case WavResult::Ok:
        return "ok";
    case WavResult::OpenFailed:
        return "cannot create the file";
    case WavResult::WriteFailed:
        return "write failed";
    case WavResult::TooLarge:
        return "too large for a WAV file";
    case WavResult::NotOpen:
        return "not open";
    }
    return "failed";
}

// True when path names the same file as one of files: capturing into it would truncate a song
// before it is read.
bool IsOneOf(const std::string& path, const std::vector<std::string>& files) {
    struct stat target {};
    if (stat(path.c_str(), &target) != 0) return false; // not there yet: nothing to lose
    for (const std::string& file : files) {
        struct stat st {};
        if (stat(file.c_str(), &st) == 0 && st.st_dev == target.st_dev &&
            st.st_ino == target.st_ino)
            return true;
    }
    return false;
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

    WavFileSink wav;
    CountingSink counter(wav);
    if (capture && IsOneOf(options.wavpath, files)) {
        std::fprintf(stderr, "ovix-play: --wav %s would overwrite a song it is to play\n",
                     options.wavpath.c_str());
        return kExitUsage;
    }
    if (capture) {
        const WavResult r =
            wav.Open(options.wavpath, static_cast<uint32_t>(options.rate), channels, bits);
        if (r != WavResult::Ok) {
            std::fprintf(stderr, "ovix-play: %s: %s (%s)\n", options.wavpath.c_str(),
                         WavResultText(r), std::strerror(errno));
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
    if (!target.Started()) {
        ShowMessageBox("couldn't start the thread", kAppName, BoxIcon::None, BoxOwner::Dialog);
        return kExitFailed;
    }
    session.callbackwindow = &target;

    bool failed = false, stopped = false;
    for (const std::string& file : files) {
        if (interrupted.load() != 0) break;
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
                if (playlist)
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
        const WavResult r = wav.Close();
        if (r != WavResult::Ok) {
            std::fprintf(stderr, "ovix-play: %s: %s\n", options.wavpath.c_str(), WavResultText(r));
            return kExitFailed;
        }
        if (!options.quiet) {
            const uint64_t seconds = counter.Frames() / 50;
            std::fprintf(stderr, "ovix-play: wrote %s (%llu:%02llu)\n", options.wavpath.c_str(),
                         static_cast<unsigned long long>(seconds / 60),
                         static_cast<unsigned long long>(seconds % 60));
        }
    }
    if (stopped || interrupted.load() != 0) return kExitInterrupted;
    return failed ? kExitFailed : kExitOk;
}

int RunInfo(const PlayOptions& options, const std::vector<std::string>& files) {
    StatusLine status(false);
    BoxWatch boxes(status);
    ConfigureSession(options);
    ProbeSink probe;
    session.framesink = &probe; // no device: the songs are only opened, not heard
    // The header is all the text needs: a VTX song's data is unpacked in process, at once,
    // instead of waiting a second for tarnok's first poll (the duration comes out the same).
    const bool skipexchange = vtxexchangehooks.skip;
    vtxexchangehooks.skip = true;
    bool failed = false;
    for (const std::string& file : files) {
        const PlayCheck check = CheckPlayName(file);
        if (check != PlayCheck::Ok) {
            ShowMessageBox(PlayCheckMessage(check), kAppName, BoxIcon::None, BoxOwner::Dialog);
            failed = true;
            continue;
        }
        std::vector<std::string> songs;
        if (!IsPlaylistName(file)) {
            songs.push_back(file);
        } else if (std::vector<uint8_t> text; ReadWholeFile(file, text) == ReadResult::Ok) {
            // The lines exactly as the playlist routine takes them.
            songs = PlaylistLines(
                std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
        } else {
            ShowMessageBox("Couldn't open the file", nullptr, BoxIcon::None);
            failed = true;
        }
        for (const std::string& song : songs) {
            const uint64_t boxesbefore = boxes.Count();
            session.stopflag = 0;
            PlaySong(song);
            if (boxes.Count() != boxesbefore) failed = true;
            std::printf("%s\n\n", SongInfoText().c_str());
        }
    }
    vtxexchangehooks.skip = skipexchange;
    session.framesink = nullptr;
    session.stopflag = 0;
    std::fflush(stdout);
    return failed ? kExitFailed : kExitOk;
}
