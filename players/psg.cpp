// PSG stream: 0xFF opens a frame, 0xFE n pauses 4 x n frames, 0x00..0x10 v writes a register,
// any other byte is passed over. Every write takes effect at the start of its frame.
#include "players/psg.h"

#include "engine/session.h"
#include "platform/msgbox/msgbox.h"
#include "players/song.h"
#include "players/songframe.h"

#include <cstring>

namespace {
constexpr uint32_t kHeaderBytes = 16;
constexpr uint8_t kFrame = 0xFF, kPause = 0xFE, kLastRegister = 0x10;

// A pause of n (0..255, unsigned) is 4 x n frames; 0 only drops the writes queued so far.
void Pause(uint8_t n) {
    RenderPause(4u * n);
}
} // namespace

void PlayPsg() {
    if (songsize < 3 || std::memcmp(songdata, "PSG", 3) != 0) {
        ShowMessageBox("don't think it's PSG file, aborting", nullptr, BoxIcon::None);
        return;
    }
    songchannelmask = session.channelmask.load();
    tempoaccumulator = 0.0;
    ClearEvents();
    if (songsize <= kHeaderBytes) return;
    const uint8_t* data = songdata + kHeaderBytes;
    const uint32_t length = songsize - kHeaderBytes;
    uint32_t pos = 0, framestart = 0;
    uint32_t repeats = SongRepeats();

    // At the data's end a further repeat reads it again from its start, the chip and the
    // tempo running on.
    while (pos < length || (--repeats > 0 && ((pos = framestart = 0), true))) {
        if (session.stopflag != 0) return;
        // The position counts from the data, the length is the whole file: never quite 100.
        session.progresspercent = static_cast<uint32_t>(uint64_t{pos} * 100 / songsize);
        ClearEvents();
        const uint8_t b = data[pos];
        if (b == kFrame && pos + 1 < length) {
            ++pos;
            while (pos + 1 < length) {
                const uint8_t c = data[pos];
                if (c == kFrame) break; // stays on the marker that opens the next frame
                if (c <= kLastRegister) {
                    AppendEvent(c, data[pos + 1], 0); // the surplus over 10000 is dropped
                    pos += 2;
                } else if (c == kPause) {
                    Pause(data[pos + 1]);
                    pos += 2;
                } else {
                    ++pos;
                }
            }
        } else if (b == kPause) {
            // A 0xFE that is the last byte of the data is a pause of 0.
            Pause(pos + 1 < length ? data[pos + 1] : 0);
            pos += 2;
        } else {
            ++pos; // a stray byte, or a 0xFF that is the last byte: one frame without writes
        }

        switch (StepTempo(session.speedfactor.load())) {
        case TempoStep::Repeat:
            pos = framestart;
            break;
        case TempoStep::Next:
            break;
        case TempoStep::SkipNext:
            // Past the next marker (or whatever byte stands here), past a pause right behind
            // it without performing it, then in 2-byte steps up to the following marker.
            ++pos;
            if (pos < length && data[pos] == kPause) pos += 2;
            while (pos < length && data[pos] != kFrame)
                pos += 2;
            break;
        }
        RenderSongFrame();
        framestart = pos;
    }
}
