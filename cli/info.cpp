// --info: each song opened (not heard) and its song-information text printed.
#include "cli/boxwatch.h"
#include "cli/configure.h"
#include "cli/player.h"
#include "cli/terminal_text.h"
#include "engine/capture.h"
#include "engine/session.h"
#include "players/playcheck.h"
#include "players/playlist.h"
#include "players/song.h"
#include "players/songfile.h"
#include "players/vtx_exchange.h"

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

} // namespace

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
            std::printf("%s\n\n", InfoText().c_str());
        }
    }
    vtxexchangehooks.skip = skipexchange;
    session.framesink = nullptr;
    session.stopflag = 0;
    std::fflush(stdout);
    return failed ? kExitFailed : kExitOk;
}
