#include "cli/stems_run.h"

#include "cli/boxwatch.h"
#include "cli/player.h"
#include "cli/render_plan.h"
#include "cli/replacing_file.h"
#include "cli/song_list.h"
#include "cli/statusline.h"
#include "cli/terminal_text.h"
#include "cli/wav_writer.h"
#include "engine/chip.h"
#include "engine/session.h"
#include "engine/stems.h"
#include "engine/waveout.h"
#include "players/song.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <sys/stat.h>

namespace {

constexpr const char* kChannelNames[kStemChannels] = {"A", "B", "C"};

// A failed stem write stops the run, as a failed --wav write does.
void StopRun() {
    session.stopflag = 1;
    session.playingflag = 0;
    playlistflag = 0;
    WakeWaveOutputWaits();
}

// DIR exists as a folder afterwards, or error says why not.
bool MakeFolder(const std::string& dir, std::string& error) {
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        error = "not a folder";
        return false;
    }
    if (mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST) return true;
    error = std::strerror(errno);
    return false;
}

// One channel's file: the writer behind the song's render plan.
struct StemFile {
    std::string path;
    ReplacingFile file;
    std::unique_ptr<WavWriter> writer;
    std::unique_ptr<PlanSink> plan;
};

// In hq the one pass does not apply (its band-limiting works on the mix's steps): each output
// is its own exact render, the mix as with --wav and each channel as with --mute of the other
// two, every one from a fresh run's noise seed. Returns an exit status.
int RenderSongStemsApart(const PlayOptions& options, const std::string& song,
                         const std::string& stem, const std::atomic<int>& interrupted) {
    PlayOptions mix = options;
    mix.stemsdir.clear();
    mix.wavpath = stem + ".mix.wav";
    ResetNoiseSeed();
    int status = RunPlayer(mix, {song}, interrupted);
    for (int c = 0; c < kStemChannels && status == kExitOk; ++c) {
        PlayOptions solo = mix;
        solo.wavpath = stem + "." + kChannelNames[c] + ".wav";
        solo.quiet = true;
        for (int other = 0; other < kStemChannels; ++other)
            if (other != c) solo.channelon[other] = false;
        ResetNoiseSeed();
        status = RunPlayer(solo, {song}, interrupted);
    }
    return status;
}

// The three channel files of one song around the plain render of its mix (RunPlayer with
// --wav DIR/NAME.mix.wav). Returns an exit status.
int RenderSongStems(const PlayOptions& options, const std::string& song, const std::string& stem,
                    const std::atomic<int>& interrupted) {
    const OutputFormat& format = kOutputFormats[options.format];
    const uint16_t channels = format.stereo != 0 ? 2 : 1;
    const uint16_t bits = format.bits16 != 0 ? 16 : 8;
    const RenderPlan plan = PlanFromOptions(options);
    StemFile files[kStemChannels];
    FrameSink* sinks[kStemChannels] = {};
    for (int c = 0; c < kStemChannels; ++c) {
        StemFile& f = files[c];
        f.path = stem + "." + kChannelNames[c] + ".wav";
        std::string error;
        if (!f.file.Open(f.path, error)) {
            std::fprintf(stderr, "ovix-play: %s: cannot create the file (%s)\n",
                         TerminalText(f.path).c_str(), error.c_str());
            return kExitFailed;
        }
        f.writer = std::make_unique<WavWriter>(f.file.Fd(), f.file.Seekable(),
                                               static_cast<uint32_t>(options.rate), channels, bits,
                                               StopRun);
        if (!f.writer->Start()) {
            std::fprintf(stderr, "ovix-play: %s: %s\n", TerminalText(f.path).c_str(),
                         f.writer->ErrorText().c_str());
            return kExitFailed;
        }
        // The mix's own plan ends the song; the channels follow it frame for frame.
        f.plan = std::make_unique<PlanSink>(*f.writer, SampleFormat{format.bits16 != 0, channels},
                                            nullptr);
        f.plan->BeginSong(plan);
        sinks[c] = f.plan.get();
    }

    PlayOptions mix = options;
    mix.stemsdir.clear();
    mix.wavpath = stem + ".mix.wav";
    // Each song sounds as it does rendered on its own: the noise seed of a fresh run.
    ResetNoiseSeed();
    BeginStems(sinks);
    int status = RunPlayer(mix, {song}, interrupted);
    EndStems();

    for (StemFile& f : files) {
        f.plan->EndSong();
        const WriteStatus written = f.writer->Finish();
        std::string error;
        if (written == WriteStatus::WriteFailed) {
            f.file.Discard();
            std::fprintf(stderr, "ovix-play: %s: %s; the file is left as it was\n",
                         TerminalText(f.path).c_str(), f.writer->ErrorText().c_str());
            status = kExitFailed;
        } else if (!f.file.Commit(error)) {
            std::fprintf(stderr, "ovix-play: %s: cannot write the file (%s)\n",
                         TerminalText(f.path).c_str(), error.c_str());
            status = kExitFailed;
        } else if (written != WriteStatus::Ok) {
            std::fprintf(stderr, "ovix-play: %s: %s; it holds what fits\n",
                         TerminalText(f.path).c_str(), f.writer->ErrorText().c_str());
            status = kExitFailed;
        }
    }
    return status;
}

// Later statuses replace earlier ones only when worse: usage, then failed, over ok; an
// interruption ends the run and is what it returns.
int Worse(int a, int b) {
    auto rank = [](int s) { return s == kExitOk ? 0 : s == kExitFailed ? 1 : 2; };
    return rank(b) > rank(a) ? b : a;
}

} // namespace

std::string StemName(const std::string& song) {
    const size_t slash = song.find_last_of('/');
    std::string name = slash == std::string::npos ? song : song.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot != 0) name.resize(dot);
    return name;
}

int RunStems(const PlayOptions& options, const std::vector<std::string>& files,
             const std::atomic<int>& interrupted) {
    std::string error;
    if (!MakeFolder(options.stemsdir, error)) {
        std::fprintf(stderr, "ovix-play: --stems %s: %s\n", TerminalText(options.stemsdir).c_str(),
                     error.c_str());
        return kExitFailed;
    }
    std::vector<std::string> songs;
    int status = kExitOk;
    {
        StatusLine quiet(false);
        BoxWatch boxes(quiet); // an unreadable playlist shows its box and counts as failed
        for (const std::string& file : files)
            for (const std::string& song : SongsOf(file))
                songs.push_back(song);
        if (boxes.Count() != 0) status = kExitFailed;
    }
    // Two songs of one name would write the same files: refused before anything is written.
    std::set<std::string> names;
    for (const std::string& song : songs)
        if (!names.insert(StemName(song)).second) {
            std::fprintf(stderr, "ovix-play: --stems: two songs are named %s; render them apart\n",
                         TerminalText(StemName(song)).c_str());
            return kExitUsage;
        }
    std::string dir = options.stemsdir;
    if (dir.back() != '/') dir += '/';
    for (const std::string& song : songs) {
        if (interrupted.load() != 0) return kExitInterrupted;
        const int s = options.quality != 0
                          ? RenderSongStemsApart(options, song, dir + StemName(song), interrupted)
                          : RenderSongStems(options, song, dir + StemName(song), interrupted);
        if (s == kExitInterrupted) return s;
        status = Worse(status, s);
        if (!options.quiet && s == kExitOk)
            std::fprintf(stderr, "ovix-play: wrote %s%s.A.wav, .B.wav and .C.wav\n",
                         TerminalText(dir).c_str(), TerminalText(StemName(song)).c_str());
    }
    return status;
}
