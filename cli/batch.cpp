/*
 * Renders a list of songs into one folder by running a child process for each song and collecting
 * the exit codes. RunBatch expands the inputs into songs, settles every output name before
 * anything starts, then keeps a limited number of children running and polls them until all have
 * ended or a stop is asked for. A child writes under a hidden part name, and Publish gives the
 * file its real name only after the child exits with success, so an unfinished render is not seen
 * under the final name. RenderArgs turns the parsed options back into a command line.
 */
#include "cli/batch.h"

#include "cli/boxwatch.h"
#include "cli/player.h"
#include "cli/position.h"
#include "cli/same_file.h"
#include "cli/sndfile_writer.h"
#include "cli/song_list.h"
#include "cli/statusline.h"
#include "cli/terminal_text.h"
#include "platform/msgbox/msgbox.h"
#include "players/playcheck.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// One song of the batch.
struct Job {
    std::string song;
    std::string final; // DIR/NAME.EXT
    std::string part;  // DIR/.NAME.ovix-part.EXT: the child's output until it succeeds
    pid_t pid = -1;
};

// The dot must not be the first character, so ".psg" keeps its whole name, and only the last
// extension goes: "a.psg.wav" gives "a.psg". A path without a slash works too, because npos + 1
// wraps to 0.
std::string Stem(const std::string& song) {
    std::string name = song.substr(song.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name.empty() ? "song" : name;
}

// Expects a count of zero or more: 15 gives "1.5".
std::string Tenths(int32_t tenths) {
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// lstat does not follow links, so a symbolic link whose target is gone still counts as existing
// and is kept.
bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// A child killed by a signal gets the shell's code, 128 plus the signal number (SIGKILL, 9, gives
// 137).
int ExitStatusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return kExitFailed;
}

// The child's file gets its name: replacing an existing file only with --force (link does not
// replace, so a file that appeared meanwhile is kept too).
bool Publish(const Job& job, bool force) {
    // Both names lie in the same folder, so rename swaps the file in as one step.
    if (force) return rename(job.part.c_str(), job.final.c_str()) == 0;
    const bool linked = link(job.part.c_str(), job.final.c_str()) == 0;
    // The part name goes whether or not the link was made; after a success the data lives on under
    // the final name.
    unlink(job.part.c_str());
    return linked;
}

// "Rendering: 3/10 songs done, 2 running, about 1:05 left".
void ShowProgress(bool enabled, size_t done, size_t total, size_t running,
                  Clock::time_point start) {
    if (!enabled) return;
    char eta[48] = "";
    // The estimate needs at least one finished song, which also keeps the division from zero. With
    // 3 of 10 done after 30 s, 30 / 3 * 7 = 70 s shows as 1:10.
    if (done > 0 && done < total) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const auto left = static_cast<unsigned long long>(elapsed / done * (total - done));
        std::snprintf(eta, sizeof eta, ", about %llu:%02llu left", left / 60, left % 60);
    }
    // Return and erase-to-end redraw the same terminal line, so no newline is printed.
    std::fprintf(stderr, "\r\033[KRendering: %zu/%zu songs done, %zu running%s", done, total,
                 running, eta);
    std::fflush(stderr);
}

} // namespace

// A trailing slash is enough even when the folder does not exist yet, since RunBatch makes it.
// stat follows links, so a link to a folder counts as one.
bool IsBatchOutput(const std::string& path) {
    if (!path.empty() && path.back() == '/') return true;
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string BatchFileName(const std::string& song, const std::string& extension,
                          std::vector<std::string>& taken) {
    const std::string stem = Stem(song);
    std::string name = stem + "." + extension;
    // With "a.psg" and "a.vtx" the second becomes "a-2.wav". The candidate itself is looked up
    // each time, so a song really called "a-2" cannot collide with a numbered one.
    for (int n = 2; std::find(taken.begin(), taken.end(), name) != taken.end(); ++n)
        name = stem + "-" + std::to_string(n) + "." + extension;
    taken.push_back(name);
    return name;
}

std::vector<std::string> RenderArgs(const PlayOptions& o, const std::string& song,
                                    const std::string& output) {
    std::string pan, mute;
    for (int c = 0; c < 3; ++c) {
        // The pan value indexes the letters, so 0, 1, 2 on the three channels gives "lcr". Muted
        // channels are collected by letter, for instance "AC".
        pan += "lcr"[static_cast<int>(o.pan[c])];
        if (!o.channelon[c]) mute += static_cast<char>('A' + c);
    }
    std::vector<std::string> args = {"-q",
                                     "--format",
                                     kOutputFormats[o.format].name,
                                     "--rate",
                                     std::to_string(o.rate),
                                     "--speed",
                                     Tenths(-o.m_speed),
                                     "--pan",
                                     pan};
    if (!mute.empty()) args.insert(args.end(), {"--mute", mute});
    // Every option that changes the output, so each file is its song's single render (the
    // volume acts on a sound device only, but goes along should that ever change).
    if (o.m_volume != -255) args.insert(args.end(), {"--volume", std::to_string(-o.m_volume)});
    if (o.quality == 1) args.insert(args.end(), {"--quality", "hq"});
    if (o.loop != 1) args.insert(args.end(), {"--loop", std::to_string(o.loop)});
    const char* chip = o.chip == ChipChoice::Ay     ? "ay"
                       : o.chip == ChipChoice::Ym   ? "ym"
                       : o.chip == ChipChoice::Auto ? "auto"
                                                    : nullptr;
    if (chip != nullptr) args.insert(args.end(), {"--chip", chip});
    const struct {
        const char* option;
        uint64_t frames;
    } kPlan[] = {{"--start", o.startframe},
                 {"--length", o.lengthframes},
                 {"--end", o.endframe},
                 {"--fade", o.fadeframes}};
    // Positions go out as whole frames with an "f" suffix, so 500 becomes "500f" and nothing is
    // rounded through seconds. Zero means the option was not set.
    for (const auto& p : kPlan)
        if (p.frames != 0) args.insert(args.end(), {p.option, std::to_string(p.frames) + "f"});
    // The "--" ends the options, so a song whose name starts with '-' is still taken as a file.
    args.insert(args.end(), {"--wav", output, "--", song});
    return args;
}

int RunBatch(const PlayOptions& options, const std::vector<std::string>& files,
             const std::string& program, const std::atomic<int>& stop) {
    StatusLine quietline(false);
    BoxWatch boxes(quietline); // messages of the expansion, escaped, on stderr
    std::string dir = options.wavpath;
    // Slashes at the end are dropped because names are joined with "/" below; the root folder "/"
    // keeps its own.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    // A folder that is already there is fine. Only the last level is made, so a missing parent is
    // an error.
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "ovix-play: %s: cannot make the folder (%s)\n",
                     TerminalText(dir).c_str(), std::strerror(errno));
        return kExitFailed;
    }
    const std::string extension = options.outputformat.empty() ? "wav" : options.outputformat;
    // Checked once here, before any child starts, since all songs share format and rate. The "x."
    // only makes a file name from which the kind can be read.
    const std::string problem =
        OutputFormatProblem(OutputKindOf("x." + extension), static_cast<uint32_t>(options.rate));
    if (!problem.empty()) {
        std::fprintf(stderr, "ovix-play: %s\n", problem.c_str());
        return kExitUsage;
    }

    // The highest code seen wins, so one bad song marks the whole run while the others are still
    // rendered.
    int worst = kExitOk;
    std::vector<std::string> songs;
    for (const std::string& file : files) {
        const PlayCheck check = CheckPlayName(file);
        if (check != PlayCheck::Ok) {
            ShowMessageBox(PlayCheckMessage(check), kAppName, BoxIcon::None, BoxOwner::Dialog);
            worst = std::max(worst, kExitFailed);
            continue;
        }
        // SongsOf reports its troubles as message boxes, so a risen count is how a failed
        // expansion is noticed. The songs it did return are rendered all the same.
        const uint64_t before = boxes.Count();
        for (std::string& song : SongsOf(file))
            songs.push_back(std::move(song));
        if (boxes.Count() != before) worst = std::max(worst, kExitFailed);
    }
    std::vector<Job> jobs;
    std::vector<std::string> taken;
    for (const std::string& song : songs) {
        // The name is reserved before the skips below, so a song that is passed over keeps its
        // number and the later ones get the same names on a repeated run.
        const std::string name = BatchFileName(song, extension, taken);
        // The part name is built from the final name, already unique in this batch, so parallel
        // children never share a part file. It keeps the extension at the end because the output
        // kind is read from there.
        Job job{song, dir + "/" + name, dir + "/." + Stem(name) + ".ovix-part." + extension};
        // A song may carry an output's name ("a.psg.wav" plays as PSG): never over any song.
        const std::string victim = SongAtOutput(job.final, songs);
        if (!victim.empty()) {
            std::fprintf(stderr, "ovix-play: %s would overwrite a song it is to play: skipped\n",
                         TerminalText(job.final).c_str());
            worst = std::max(worst, kExitFailed);
            continue;
        }
        // Keeping an existing file is not a failure, so the exit status stays as it is. Publish
        // guards the same rule again when the render is done.
        if (!options.force && Exists(job.final)) {
            std::fprintf(stderr, "ovix-play: %s exists: kept (--force replaces it)\n",
                         TerminalText(job.final).c_str());
            continue;
        }
        jobs.push_back(std::move(job));
    }

    // hardware_concurrency may return 0 when the number is unknown; one slot is then used.
    const size_t slots = options.jobs > 0
                             ? static_cast<size_t>(options.jobs)
                             : std::max<size_t>(1, std::thread::hardware_concurrency());
    const bool progress = !options.quiet && isatty(STDERR_FILENO) == 1;
    const auto start = Clock::now();
    size_t next = 0, done = 0;
    // These point into jobs, which must not grow or be reordered from here on.
    std::vector<Job*> running;
    bool stopping = false;
    // A song counts as done when its child has ended or could not be started, so failures cannot
    // keep the loop alive. After a stop it runs on only until the running children have been
    // reaped.
    while (done < jobs.size() && !(stopping && running.empty())) {
        if (stop.load() != 0 && !stopping) {
            // Each child stops cleanly; its part file is removed below.
            stopping = true;
            for (Job* j : running)
                kill(j->pid, SIGTERM);
        }
        while (!stopping && running.size() < slots && next < jobs.size()) {
            Job& job = jobs[next++];
            const std::vector<std::string> args = RenderArgs(options, job.song, job.part);
            // argv borrows the characters of program and args, which both outlive the spawn call.
            // The list must end with a null pointer.
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            if (posix_spawn(&job.pid, program.c_str(), nullptr, nullptr, argv.data(), environ) !=
                0) {
                std::fprintf(stderr, "ovix-play: cannot start %s\n", program.c_str());
                worst = std::max(worst, kExitFailed);
                ++done;
                continue;
            }
            running.push_back(&job);
        }
        for (auto it = running.begin(); it != running.end();) {
            int status = 0;
            // WNOHANG returns 0 while the child still runs, so one long song does not hold up the
            // reaping of others or the start of new ones.
            if (waitpid((*it)->pid, &status, WNOHANG) != (*it)->pid) {
                ++it;
                continue;
            }
            int code = ExitStatusOf(status);
            if (code == kExitOk && !Publish(**it, options.force)) {
                std::fprintf(stderr, "ovix-play: %s: cannot give the file its name (%s)\n",
                             TerminalText((*it)->final).c_str(), std::strerror(errno));
                code = kExitFailed;
            }
            // Covers a failed render, a stopped one and a failed rename; when Publish has already
            // removed the part file, this second unlink does nothing.
            if (code != kExitOk) unlink((*it)->part.c_str());
            worst = std::max(worst, code);
            ++done;
            it = running.erase(it);
        }
        ShowProgress(progress, done, jobs.size(), running.size(), start);
        // The pause between polls keeps the wait cheap; a finished child or a stop request is
        // noticed about 20 ms later at most.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (progress) std::fputs("\r\033[K", stderr);
    // An interruption outranks any song's status, even when the stop arrives after the last song
    // has ended.
    if (stopping || stop.load() != 0) return kExitInterrupted;
    return worst;
}
