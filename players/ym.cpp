/*
 * Plays a YM register dump from songdata, first unpacking it in process when it comes as an LHA
 * archive. PlayYm parses the data, publishes its texts and notes, and only then opens the output
 * and renders the song through a timeline. Every refusal comes before the output opens, so a
 * rejected file ends with a message and no device. The unpacked buffer belongs to PlayYm and lasts
 * until playback returns.
 */
#include "players/ym.h"

#include "engine/chip.h"
#include "engine/session.h"
#include "lzh/lha_container.h"
#include "platform/msgbox/msgbox.h"
#include "players/song.h"
#include "players/songfile.h"
#include "players/songframe.h"
#include "players/songoutput.h"
#include "players/ym_chip.h"
#include "players/ym_format.h"
#include "players/ym_frames.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace {

void Message(const std::string& text) {
    ShowMessageBox(text.c_str(), nullptr, BoxIcon::None);
}

// The four signature bytes as text, anything unprintable as '?'.
std::string SignatureText(const uint8_t* data, uint32_t size) {
    std::string text;
    // A file shorter than four bytes gives a shorter text, down to an empty one.
    for (uint32_t i = 0; i < 4 && i < size; ++i)
        text += data[i] >= 0x20 && data[i] < 0x7F ? static_cast<char>(data[i]) : '?';
    return text;
}

// For BadClock and BadRate the message quotes the clock or rate left in song, so the caller passes
// the song even though reading it failed.
std::string RefusalText(YmStatus status, const uint8_t* data, uint32_t size, const YmSong& song) {
    char text[160];
    switch (status) {
    case YmStatus::Ok:
        return {};
    case YmStatus::Unknown:
        return "not a YM register dump (signature \"" + SignatureText(data, size) + "\"), aborting";
    case YmStatus::Tracker:
        return "a YM tracker or sample file (\"" + SignatureText(data, size) +
               "\"), not a register dump: not played";
    case YmStatus::Truncated:
        return "the YM file is cut short, aborting";
    case YmStatus::BadCheck:
        return "the YM header has no \"LeOnArD!\" check string, aborting";
    case YmStatus::BadClock:
        std::snprintf(text, sizeof text, "the YM chip clock (%u Hz) is out of range, aborting",
                      song.clock);
        return text;
    case YmStatus::BadRate:
        std::snprintf(text, sizeof text, "the YM player rate (%u Hz) is above %u Hz, aborting",
                      song.rate, kYmMaxRate);
        return text;
    }
    return {};
}

void PublishHeader(const YmSong& song) {
    songinfo.title.Set(song.title);
    songinfo.author.Set(song.author);
    songinfo.comments.Set(song.comment);
    // An untitled song leaves nowplaying as it was.
    if (!song.title.empty()) nowplaying.Set(songinfo.title.Get());
    // One pass without repeats, rounded down to whole seconds: 3999 frames at 50 Hz give 79, shown
    // as "1:19". The rate must not be 0 here.
    const uint64_t seconds = uint64_t{song.frames} / song.rate;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(seconds / 60),
                  static_cast<int>(seconds % 60));
    songinfo.duration.Set(text);
}

void PublishNotes(const YmSong& song) {
    std::string notes = YmKindName(song.kind);
    char text[160];
    std::snprintf(text, sizeof text, ", %u frames at %u Hz, loop at frame %u; ", song.frames,
                  song.rate, song.loopframe);
    notes += text;
    // Chip and clock come from chipmodel, not from the song, so chipmodel must be settled before
    // the notes are built.
    std::snprintf(text, sizeof text, "plays as %s at %u Hz",
                  chipmodel.type == ChipType::Ym ? "YM2149" : "AY-3-8910", chipmodel.clock);
    notes += text;
    if (chipmodel.type == ChipType::Ym) notes += " (32-step envelope)";
    const uint32_t used = YmEffectsUsed(song);
    std::string effects;
    // The comma goes before every name but the first: SID and buzzer bits together give "SID
    // voice, Sync-Buzzer".
    for (const auto& [bit, name] :
         {std::pair{kYmUsesSid, "SID voice"}, std::pair{kYmUsesDrum, "digidrums"},
          std::pair{kYmUsesBuzzer, "Sync-Buzzer"}})
        if ((used & bit) != 0) effects += std::string(effects.empty() ? "" : ", ") + name;
    if (!effects.empty()) notes += "; effects: " + effects;
    // Kept out of the effects list above, which names only what is heard.
    if ((used & kYmUsesSinusSid) != 0)
        notes += "; not rendered: Sinus-SID (no public definition; the voice keeps its volume)";
    if (song.kind == YmKind::Ym2)
        notes += "; YM2's built-in drums are not played (no public source holds them)";
    songnotes.Set(notes);
}

void PlayFrames(const YmSong& song) {
    songchannelmask = session.channelmask.load();
    tempoaccumulator = 0.0;
    ClearEvents();
    YmTimeline timeline;
    ResetYmTimeline(timeline, song, SongRepeats());
    // Bounded where the position rule stops counting, so the loop always ends.
    const uint64_t frames = std::min<uint64_t>(YmTimelineEngineFrames(timeline), UINT32_MAX);
    uint64_t p = 0;
    while (p < frames) {
        if (session.stopflag != 0) return;
        // p is 64-bit because p * 100 would overflow 32 bits from position 42949673 on. With no
        // frames the loop is skipped, so nothing divides by 0.
        session.progresspercent = static_cast<uint32_t>(p * 100 / frames);
        // The writes for p must be queued before p advances; RenderSongFrame then plays them and
        // empties the queue for the next pass.
        QueueYmEngineFrame(timeline, p);
        p = AdvancePosition(session.speedfactor.load());
        RenderSongFrame();
    }
    // A closing frame with no new writes; a stop noticed at the top of the loop returns without
    // it.
    RenderSongFrame();
}

} // namespace

void PlayYm() {
    const uint8_t* data = songdata;
    uint32_t size = songsize;
    // Declared outside the branch because data points into it until PlayFrames returns.
    std::unique_ptr<uint8_t[]> unpacked;
    if (HasLhaSignature(data, size)) {
        LhaMember member;
        LhaStatus status =
            ReadLhaMember(data, size, static_cast<uint32_t>(kMaxSongFileBytes), member);
        if (status == LhaStatus::Ok) {
            // An empty member still gets one byte, and nothrow turns a failed allocation into a
            // null pointer that ends in a message, not an exception.
            unpacked.reset(new (std::nothrow)
                               uint8_t[member.originalsize == 0 ? 1 : member.originalsize]());
            if (!unpacked) {
                Message("not enough memory for the YM data, aborting");
                return;
            }
            // Reuses status, so a failed header read and a failed extraction share the checks
            // below.
            status = ExtractLhaMember(data, member, unpacked.get(), member.originalsize);
        }
        if (status == LhaStatus::BadTable) {
            Message("Bad table"); // as for VTX: the song ends here; the program goes on
            return;
        }
        if (status != LhaStatus::Ok) {
            Message(std::string(LhaStatusText(status)) + ", aborting");
            return;
        }
        // From here on the archive's contents stand in for the file, so a refusal quotes the
        // signature of the unpacked data.
        data = unpacked.get();
        size = member.originalsize;
    } else if (!HasYmSignature(data, size)) {
        Message("not a YM file (neither an LHA archive nor YM data), aborting");
        return;
    }
    YmSong song;
    const YmStatus status = ReadYm(data, size, song);
    if (status != YmStatus::Ok) {
        Message(RefusalText(status, data, size, song));
        return;
    }
    PublishHeader(song);
    PublishNotes(song);
    songloopframe = song.loopframe;
    // Has to precede PlayFrames: for a song of its own it clears stopflag, which would otherwise
    // end the loop at once. A playlist's Stop is kept, and PlayFrames then returns before
    // rendering a frame.
    OpenSongOutput();
    PlayFrames(song);
}
