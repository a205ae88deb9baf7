// --info: each song opened (not heard) and its song-information text printed.
#include "cli/boxwatch.h"
#include "cli/configure.h"
#include "cli/json.h"
#include "cli/player.h"
#include "cli/song_list.h"
#include "cli/terminal_text.h"
#include "engine/capture.h"
#include "engine/session.h"
#include "players/playcheck.h"
#include "players/playlist.h"
#include "players/song.h"
#include "players/songfile.h"
#include "players/vtx_exchange.h"
#include "players/ym_chip.h"

#include <cstdio>
#include <string_view>

namespace {

// Takes the first frame of a song and asks it to stop: the player has filled SongInfo by then.
class ProbeSink final : public FrameSink {
  public:
    bool WriteFrame(const uint8_t*, size_t) override {
        session.stopflag = 1;
        return true;
    }
};

// SongInfoText with every text from the file escaped for the terminal, each on its own line.
std::string InfoText() {
    const std::string year = std::to_string(songinfo.year.load());
    const struct {
        const char* label;
        std::string value;
    } kLines[] = {
        {"Title", songinfo.title.Get()},
        {"From", songinfo.from.Get()},
        {"Author", songinfo.author.Get()},
        {"Tracker", songinfo.tracker.Get()},
        {"Year", year},
        {"Duration", songinfo.duration.Get()},
        {"Comments", songinfo.comments.Get()},
    };
    std::string text;
    for (const auto& line : kLines) {
        if (!text.empty()) text += '\n';
        text += std::string(line.label) + ": " + TerminalText(line.value);
    }
    return text;
}

// Counts every frame of a song, writing none (--info --json's frame count).
class CountSink final : public FrameSink {
  public:
    bool WriteFrame(const uint8_t*, size_t) override {
        ++frames;
        return true;
    }
    uint64_t frames = 0;
};

// The player the song loader picks for a name (its order of checks).
const char* SongFormat(const std::string& path) {
    const std::string lower = LowerAscii(path);
    for (const char* kind : {"psg", "vtx", "azx", "ym"})
        if (lower.find(std::string(".") + kind) != std::string::npos) return kind;
    return "";
}

// What the file says of its chip and loop frame: a VTX header its chip ("AY" or "YM", by its
// signature) and its loop frame (16-bit at offset 3); a YM file the YM2149 and the loop frame
// its player read (songloopframe). Empty and -1 for other files.
void HeaderFacts(const std::string& path, std::string& chip, int64_t& loop) {
    chip.clear();
    loop = -1;
    if (std::string(SongFormat(path)) == "ym") {
        loop = songloopframe.load();
        if (loop >= 0) chip = "YM"; // -1: the file was refused before its header was read
        return;
    }
    std::vector<uint8_t> bytes;
    if (std::string(SongFormat(path)) != "vtx" || ReadWholeFile(path, bytes) != ReadResult::Ok ||
        bytes.size() < 16)
        return;
    if (bytes[0] == 'a' && bytes[1] == 'y') chip = "AY";
    if (bytes[0] == 'y' && bytes[1] == 'm') chip = "YM";
    loop = bytes[3] | bytes[4] << 8;
}

// How a YM song is played (its chip, the effects left out), as a line; empty for the others.
std::string NotesLine() {
    const std::string notes = songnotes.Get();
    return notes.empty() ? std::string() : "Notes: " + TerminalText(notes) + "\n";
}

// One song's object for --info --json, on one line.
std::string InfoJson(const std::string& path, uint64_t frames) {
    std::string chip;
    int64_t loop = -1;
    HeaderFacts(path, chip, loop);
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.2f", static_cast<double>(frames) / 50.0);
    std::string j = "{\"path\":" + JsonString(path) + ",\"format\":" + JsonString(SongFormat(path));
    const struct {
        const char* key;
        std::string value;
    } kTexts[] = {{"title", songinfo.title.Get()},
                  {"author", songinfo.author.Get()},
                  {"from", songinfo.from.Get()},
                  {"tracker", songinfo.tracker.Get()},
                  {"comment", songinfo.comments.Get()}};
    for (const auto& t : kTexts)
        j += std::string(",\"") + t.key + "\":" + JsonString(t.value);
    const int32_t year = songinfo.year.load();
    j += ",\"year\":" + (year != 0 ? std::to_string(year) : std::string("null"));
    j += ",\"frames\":" + std::to_string(frames) + ",\"duration\":" + duration;
    j += ",\"loop_frame\":" + (loop >= 0 ? std::to_string(loop) : std::string("null"));
    j += ",\"chip\":" + (chip.empty() ? std::string("null") : JsonString(chip)) + "}";
    return j;
}

} // namespace

int RunInfo(const PlayOptions& options, const std::vector<std::string>& files) {
    StatusLine status(false);
    BoxWatch boxes(status);
    ConfigureSession(options);
    songrepeat = 1; // the song's own frames, whatever --loop says
    ProbeSink probe;
    CountSink counter;
    if (options.json) {
        // Every frame is rendered to be counted: at the song's own speed, and at the lowest
        // rate, mono, which renders fastest (the count does not depend on them).
        session.speedfactor = 1.0;
        session.SBRate = 8000;
        session.SBStereo = 0;
        session.SB16Bits = 0;
    }
    // No device: the songs are only opened (or counted), not heard.
    session.framesink = options.json ? static_cast<FrameSink*>(&counter) : &probe;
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
        const uint64_t listboxes = boxes.Count();
        const std::vector<std::string> songs = SongsOf(file); // as the playlist routine plays them
        if (boxes.Count() != listboxes) failed = true;
        for (const std::string& song : songs) {
            const uint64_t boxesbefore = boxes.Count();
            session.stopflag = 0;
            counter.frames = 0;
            PlaySong(song);
            if (boxes.Count() != boxesbefore) {
                failed = true;
                if (options.json) continue; // the message says why; no object for it
            }
            if (options.json)
                std::printf("%s\n", InfoJson(song, counter.frames).c_str());
            else
                std::printf("%s\n%s\n", InfoText().c_str(), NotesLine().c_str());
        }
    }
    vtxexchangehooks.skip = skipexchange;
    session.framesink = nullptr;
    session.stopflag = 0;
    std::fflush(stdout);
    return failed ? kExitFailed : kExitOk;
}
