// What the song players share: the song's metadata and "Now Playing" text (published whole
// across threads), the file in memory, the channel-mask copy, the two tempo rules, and the
// entry points PlaySong, PlayPlaylist and ShowSongInfo.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

// A text written by the playback thread and read by the dialog thread: every Get returns a
// complete old or new text, never a mix. Set cuts the text to its bound (bytes).
class SharedText {
  public:
    static constexpr size_t kUnbounded = static_cast<size_t>(-1);
    explicit SharedText(size_t bound = 255) : bound_(bound) {}
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;

    // Replaces the text with its first `bound` bytes, up to an embedded NUL if any.
    void Set(std::string_view text);
    // A copy of the current text.
    std::string Get() const;
    void Clear() { Set({}); }
    bool Empty() const;

  private:
    mutable std::mutex lock_;
    std::string text_;
    size_t bound_;
};

// The metadata of the current song. One instance, songinfo: the player of the current song
// writes it; ShowSongInfo and the dialog read it. Texts hold at most 255 bytes, duration 15.
struct SongInfo {
    std::atomic<int32_t> year{0}; // 0: the file gives none
    SharedText title;
    SharedText author;
    SharedText from;    // the program, game or production the song comes from
    SharedText tracker; // the tool the song was made with
    SharedText comments;
    SharedText duration{15}; // "m:ss"; filled by the VTX player only
};

extern SongInfo songinfo;

// Empties every text of songinfo and sets year to 0: at the start of every song.
void ClearSongInfo();

// The text of the dialog's "Now Playing" field: the song's path as given, or its title. Not
// bounded (a path is never cut); kept from one song to the next until a file opens.
extern SharedText nowplaying;
// The path of the song that opened last, as given (a playlist's current song): what desktop
// media controls show as the song's file. Not bounded.
extern SharedText songpath;

// The whole song file in memory (playback thread only), from PlaySong's read until its player
// returns. The players read it in place and never change it. songsize: bytes.
extern const uint8_t* songdata;
extern uint32_t songsize;

// The channel mask in force as the song started (copied from session.channelmask by each
// player); the dialog rebuilds channelmask from it and the channel switches.
extern std::atomic<uint32_t> songchannelmask;

// How many times each song plays in a row (ovix-play's --loop; 1 everywhere else): the player
// runs its frames again without a chip reset, so the noise and smoothing carry on across the
// seam; a VTX or YM song repeats from its loop frame, PSG and AZX from the start. Read once by
// each player as it starts; 0 counts as 1.
extern std::atomic<uint32_t> songrepeat;

// The repeats a player makes: songrepeat, at least 1.
uint32_t SongRepeats();

// The tempo accumulator of the running player (playback thread only); 0.0 at each start.
extern double tempoaccumulator;

// Step rule (PSG and AZX): after each frame, what the player does next.
enum class TempoStep {
    Repeat,   // play the same frame again
    Next,     // go on with the next frame
    SkipNext, // pass over the next frame, then go on
};
// Adds speed to tempoaccumulator and applies the step rule: below 1.0 Repeat; from 1.0 below
// 2.0 subtract 1.0, Next; 2.0 or more subtract 2.0, SkipNext.
TempoStep StepTempo(double speed);

// Position rule (VTX): adds speed to tempoaccumulator (never reduced) and returns the next
// frame index, the accumulator truncated toward zero (0 when negative, capped at UINT32_MAX).
uint32_t AdvancePosition(double speed);

// Plays one song file from its start to its end or a Stop, then winds the output down (the
// end handshake). The player is chosen by ".psg", ".vtx" or ".azx" in the lower-cased name;
// the file itself is opened by the name as given. A thread routine or a plain call; returns 0.
int PlaySong(const std::string& path);

// Plays the songs listed in a playlist file (one path per line, LF or CR LF) one after the
// other with PlaySong, on the calling thread, until the list ends or a Stop.
void PlayPlaylist(const std::string& path);

// 1 while the playlist routine runs and more songs may follow (the dialog keeps its playing
// look between songs); the dialog's Stop clears it.
extern std::atomic<int32_t> playlistflag;

// True while PlaySong or PlayPlaylist runs on any thread. A second playback never starts
// beside a running one: a PlaySong or PlayPlaylist call waits (1 ms polls) until it ends.
bool PlaybackRunning();

// The song-information text of songinfo: "Title: ...\nFrom: ...\nAuthor: ...\nTracker: ...\n
// Year: ...\nDuration: ...\nComments: ...".
std::string SongInfoText();

// Shows SongInfoText in a message box captioned "Current Song Info"; returns when closed.
void ShowSongInfo();
