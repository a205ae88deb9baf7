// The shared song state, the tempo rules and the song-information text.
#include "players/song.h"

#include "platform/msgbox/msgbox.h"

#include <cstdio>
#include <vector>

SongInfo songinfo;
SharedText nowplaying{SharedText::kUnbounded};
SharedText songpath{SharedText::kUnbounded};
const uint8_t* songdata = nullptr;
uint32_t songsize = 0;
std::atomic<uint32_t> songchannelmask{0};
double tempoaccumulator = 0.0;
std::atomic<uint32_t> songrepeat{1};
std::atomic<int32_t> playlistflag{0};

void SharedText::Set(std::string_view text) {
    // A file's text ends at its NUL, as the C texts of the file formats do.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    if (text.size() > bound_) text = text.substr(0, bound_);
    std::string fresh(text);
    std::lock_guard<std::mutex> guard(lock_);
    text_.swap(fresh);
}

std::string SharedText::Get() const {
    std::lock_guard<std::mutex> guard(lock_);
    return text_;
}

bool SharedText::Empty() const {
    std::lock_guard<std::mutex> guard(lock_);
    return text_.empty();
}

void ClearSongInfo() {
    songinfo.year = 0;
    songinfo.title.Clear();
    songinfo.author.Clear();
    songinfo.from.Clear();
    songinfo.tracker.Clear();
    songinfo.comments.Clear();
    songinfo.duration.Clear();
}

uint32_t SongRepeats() {
    const uint32_t n = songrepeat.load();
    return n == 0 ? 1 : n;
}

TempoStep StepTempo(double speed) {
    tempoaccumulator += speed;
    if (tempoaccumulator < 1.0) return TempoStep::Repeat;
    if (tempoaccumulator < 2.0) {
        tempoaccumulator -= 1.0;
        return TempoStep::Next;
    }
    tempoaccumulator -= 2.0;
    return TempoStep::SkipNext;
}

uint32_t AdvancePosition(double speed) {
    tempoaccumulator += speed;
    // Guard the conversion: a negative or huge (or NaN) accumulator has no frame index.
    if (!(tempoaccumulator >= 0.0)) return 0;
    if (tempoaccumulator >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(tempoaccumulator);
}

std::string SongInfoText() {
    const std::string title = songinfo.title.Get(), from = songinfo.from.Get(),
                      author = songinfo.author.Get(), tracker = songinfo.tracker.Get(),
                      duration = songinfo.duration.Get(), comments = songinfo.comments.Get();
    const int32_t year = songinfo.year.load();
    // Each text is at most 255 bytes, so the whole fits the 4096-byte buffer of the format.
    std::vector<char> text(4096);
    std::snprintf(
        text.data(), text.size(),
        "Title: %s\nFrom: %s\nAuthor: %s\nTracker: %s\nYear: %d\nDuration: %s\nComments: %s",
        title.c_str(), from.c_str(), author.c_str(), tracker.c_str(), year, duration.c_str(),
        comments.c_str());
    return std::string(text.data());
}

void ShowSongInfo() {
    const std::string text = SongInfoText();
    ShowMessageBox(text.c_str(), "Current Song Info", BoxIcon::None);
}
