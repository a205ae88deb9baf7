// PlaySong: open, set up, read, dispatch by name, release, end handshake. And the one
// playback slot that keeps two playbacks from ever running at once.
#include "engine/chip.h"
#include "engine/session.h"
#include "engine/waveout.h"
#include "platform/msgbox/msgbox.h"
#include "players/azx.h"
#include "players/playbackslot.h"
#include "players/psg.h"
#include "players/song.h"
#include "players/songfile.h"
#include "players/songframe.h"
#include "players/songoutput.h"
#include "players/vtx.h"
#include "players/ym.h"
#include "players/ym_chip.h"

#include <chrono>
#include <thread>

namespace {
std::atomic<bool> playbackbusy{false};
thread_local int slotdepth = 0; // PlayPlaylist holds the slot while its PlaySong calls run

enum class SongKind { None, Psg, Vtx, Azx, Ym };

// The first of ".psg", ".vtx", ".azx", ".ym" found anywhere in the lower-cased name decides.
SongKind KindOf(const std::string& path) {
    const std::string lower = LowerAscii(path);
    if (lower.find(".psg") != std::string::npos) return SongKind::Psg;
    if (lower.find(".vtx") != std::string::npos) return SongKind::Vtx;
    if (lower.find(".azx") != std::string::npos) return SongKind::Azx;
    if (lower.find(".ym") != std::string::npos) return SongKind::Ym;
    return SongKind::None;
}

SongFormat ChipFormatOf(SongKind kind) {
    switch (kind) {
    case SongKind::Vtx:
        return SongFormat::Vtx;
    case SongKind::Azx:
        return SongFormat::Azx;
    case SongKind::Ym:
        return SongFormat::Ym;
    default:
        return SongFormat::Psg;
    }
}

void PlayLoaded(SongKind kind) {
    switch (kind) {
    case SongKind::Psg:
        OpenSongOutput();
        PlayPsg();
        break;
    case SongKind::Vtx:
        PlayVtx(); // opens the output itself once its data is unpacked
        break;
    case SongKind::Azx:
        OpenSongOutput();
        PlayAzx();
        break;
    case SongKind::Ym:
        PlayYm(); // opens the output itself once the file is unpacked and read
        break;
    case SongKind::None:
        break;
    }
}

// Winds the output down. A song that ran to its end (or played nothing) leaves stopflag clear
// for the next song of a list; after the user's Stop it stays set.
void EndHandshake() {
    const bool stopped = session.stopflag.exchange(1) != 0;
    WaitWaveOutputEnd();
    if (!stopped) session.stopflag = 0;
}
} // namespace

namespace {
thread_local ListPlace listplace = ListPlace::None;
} // namespace

void SetListPlace(ListPlace place) {
    listplace = place;
}

void ReopenSongOutput() {
    // Between two songs of a list, stopflag is clear (the last song's end handshake cleared
    // it) and only a Stop sets it; while songs follow, only a Stop clears playlistflag.
    const ListPlace place = listplace;
    const bool stopped = place != ListPlace::None && session.stopflag.load() != 0;
    OpenWaveOutput();
    if (stopped || (place == ListPlace::Followed && playlistflag.load() == 0)) session.stopflag = 1;
}

void OpenSongOutput() {
    // With a silent first part the output opens as for a capture; the device opens later.
    BeginSongWindow();
    ReopenSongOutput();
}

PlaybackSlot::PlaybackSlot() {
    if (slotdepth++ > 0) return;
    bool expected = false;
    while (!playbackbusy.compare_exchange_weak(expected, true)) {
        expected = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

PlaybackSlot::~PlaybackSlot() {
    if (--slotdepth == 0) playbackbusy = false;
}

bool PlaybackRunning() {
    return playbackbusy.load();
}

int PlaySong(const std::string& path) {
    PlaybackSlot slot;
    songwindow.rendered = 0; // also for a song that never opens its output
    // Names are case-sensitive here: the file is opened and shown by the name as given; the
    // lower-cased copy serves only to choose the player.
    const SongKind kind = KindOf(path);
    std::vector<uint8_t> bytes;
    // A name of no known kind is only opened and closed again, never read.
    const ReadResult read = kind == SongKind::None ? TestOpen(path) : ReadWholeFile(path, bytes);
    if (session.SBOversample == 0) session.SBOversample = 1;
    SetupSession();
    // Every song starts on the default chip unless its file (or --chip) names another.
    PrepareSongChip(ChipFormatOf(kind), read == ReadResult::Ok && kind != SongKind::None,
                    bytes.data(), static_cast<uint32_t>(bytes.size()));
    ResetChip();
    ClearSongInfo();
    if (read == ReadResult::CannotOpen) {
        ShowMessageBox(path.c_str(), "Couldn't open the file", BoxIcon::None);
    } else {
        nowplaying.Set(path);
        songpath.Set(path);
        if (read != ReadResult::Ok) {
            ShowReadFailure(read, path);
        } else if (kind != SongKind::None) {
            songdata = bytes.data();
            songsize = static_cast<uint32_t>(bytes.size());
            PlayLoaded(kind);
            songdata = nullptr;
            songsize = 0;
        }
    }
    bytes = {};
    FreeSession();
    EndHandshake();
    EndSongWindow();
    return 0;
}
