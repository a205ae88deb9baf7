// The VTX player: the header into SongInfo, the register data unpacked by tarnok (or in
// process when that exchange fails), then all fourteen registers of each frame by the
// position rule. Register data is register-major: register r of frame f at r x F + f.
#include "players/vtx.h"

#include "engine/session.h"
#include "engine/waveout.h"
#include "lzh/lzh.h"
#include "platform/msgbox/msgbox.h"
#include "players/song.h"
#include "players/songframe.h"
#include "players/songoutput.h"
#include "players/vtx_exchange.h"
#include "players/vtx_header.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

namespace {
constexpr uint32_t kRegisters = 14;
constexpr uint32_t kFramesPerSecond = 50;

void Message(const char* text) {
    ShowMessageBox(text, nullptr, BoxIcon::None);
}

// SongInfo and nowplaying from the header; each text is published whole, cut to 255 bytes.
void PublishHeader(const VtxHeader& header) {
    songinfo.year = header.year;
    SharedText* fields[5] = {&songinfo.title, &songinfo.author, &songinfo.from, &songinfo.tracker,
                             &songinfo.comments};
    for (int i = 0; i < 5; ++i)
        fields[i]->Set(header.texts[i]);
    if (!header.texts[0].empty()) nowplaying.Set(songinfo.title.Get());
}

// "m:ss" of frames / 50 whole seconds.
void PublishDuration(uint32_t frames) {
    const uint32_t seconds = frames / kFramesPerSecond;
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(seconds / 60),
                  static_cast<int>(seconds % 60));
    songinfo.duration.Set(text);
}

// Plays frames frames of the register-major data (the frames from loop on again for each
// repeat: frame index f runs over the repeats, mapped back into the song), then one frame with
// no new writes. A stop ends it at once, without that last frame.
void PlayFrames(const uint8_t* data, uint32_t frames, uint32_t loop) {
    songchannelmask = session.channelmask.load();
    tempoaccumulator = 0.0;
    ClearEvents();
    if (loop >= frames) loop = 0;
    const uint64_t looped = frames - loop;
    // Bounded where the position rule stops counting, so the loop always ends.
    const uint64_t total = std::min<uint64_t>(frames + (SongRepeats() - 1) * looped, UINT32_MAX);
    uint64_t f = 0;
    while (f < total) {
        if (session.stopflag != 0) return;
        session.progresspercent = static_cast<uint32_t>(f * 100 / total);
        const uint64_t at = f < frames ? f : loop + (f - frames) % looped;
        for (uint32_t r = 0; r < kRegisters; ++r)
            AppendEvent(static_cast<uint8_t>(r), data[r * frames + at], 0);
        f = AdvancePosition(session.speedfactor.load());
        RenderSongFrame();
    }
    RenderSongFrame();
}
} // namespace

void PlayVtx() {
    VtxHeader header;
    const VtxHeaderStatus status = ReadVtxHeader(songdata, songsize, header);
    if (status == VtxHeaderStatus::NotVtx) {
        Message("not a valid .vtx file, aborting");
        return;
    }
    PublishHeader(header);
    if (status == VtxHeaderStatus::TooLarge) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "the register data is too long (%u bytes, at most %u), aborting",
                      header.unpackedlength, kVtxMaxUnpacked);
        Message(text);
        return;
    }
    const uint32_t length = header.unpackedlength;
    // Zero-filled; released on every way out.
    std::unique_ptr<uint8_t[]> unpacked(new (std::nothrow) uint8_t[length == 0 ? 1 : length]());
    if (!unpacked) {
        Message("not enough memory for the register data, aborting");
        return;
    }
    const uint8_t* packed = songdata + header.packedoffset;
    const uint32_t packedlength = songsize - header.packedoffset;
    const TarnokOutcome outcome =
        UnpackWithTarnok(songdata + kVtxLengthOffset, packed, packedlength, unpacked.get(), length);
    if (outcome == TarnokOutcome::Cancelled) return; // the program is ending: nothing plays
    // Whatever kept tarnok from unpacking (no start, no output, no temporary folder), the
    // decoder of our own does the same work, so the song plays rather than sounding silent.
    if (outcome != TarnokOutcome::Unpacked &&
        lzh_unpack(packed, packedlength, length, unpacked.get()) != LZH_UNPACK_OK) {
        Message("Bad table"); // the song ends here; the program goes on
        return;
    }

    OpenSongOutput(); // clears a stop that came while tarnok was awaited (not in a list)
    if (length % kRegisters != 0) {
        // The output stays open without a frame; the end handshake releases it.
        Message("invalid length");
        return;
    }
    const uint32_t frames = length / kRegisters;
    PublishDuration(frames);
    PlayFrames(unpacked.get(), frames, header.loopframe);
}
