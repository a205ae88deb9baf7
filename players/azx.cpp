// AZX layout: "ZXAudio!" at 0; from offset 11 the first 0x10 opens the info block (tag byte,
// NUL-ended text, ..., tag 0) and the first 0x15 opens the data block. Data records: 0xFF frame
// end; 0xFE + 24-bit count: pause; else 32-bit stamp, register, value. Big-endian numbers.
#include "players/azx.h"

#include "engine/session.h"
#include "platform/msgbox/msgbox.h"
#include "players/song.h"
#include "players/songframe.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace {
constexpr uint32_t kScanStart = 11;
constexpr uint8_t kInfoBlock = 0x10, kDataBlock = 0x15;
constexpr uint8_t kFrameEnd = 0xFF, kPause = 0xFE, kLastRegister = 16;
constexpr uint32_t kPauseBytes = 4, kWriteBytes = 6;

// Reads the tag list from pos (just past 0x10) up to its tag byte 0 or the end of the file.
// Returns the position of the tag byte 0 (or the end).
uint32_t ReadTags(uint32_t pos) {
    while (pos < songsize && songdata[pos] != 0) {
        const uint8_t tag = songdata[pos++];
        // A text without its NUL runs to the end of the file; SharedText keeps 255 bytes.
        const uint8_t* text = songdata + pos;
        const void* nul = std::memchr(text, 0, songsize - pos);
        const uint32_t length =
            nul ? static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - text) : songsize - pos;
        const std::string_view value(reinterpret_cast<const char*>(text), length);
        switch (tag) {
        case 1:
            songinfo.title.Set(value);
            break;
        case 2:
            songinfo.author.Set(value);
            break;
        case 3:
            songinfo.year = ParseYear(value);
            break;
        case 4:
            songinfo.from.Set(value);
            break;
        case 0xFF:
            songinfo.comments.Set(value);
            break;
        default:
            // A text of another kind stands in for the title only while there is none.
            if (songinfo.title.Empty()) songinfo.title.Set(value);
            break;
        }
        pos += length;
        if (pos < songsize) ++pos; // its NUL
    }
    return pos;
}

uint32_t BigEndian(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// The box for a register byte above 16; offset is the register byte's place in the file.
void ReportBadRegister(uint32_t offset, uint32_t stamp, uint8_t reg, uint8_t value) {
    char text[80];
    std::snprintf(text, sizeof text, "offset: %d, [%06X] [%02X] [%02X]", static_cast<int>(offset),
                  stamp, reg, value);
    ShowMessageBox(text, nullptr, BoxIcon::None);
}
} // namespace

int32_t ParseYear(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::numeric_limits<int32_t>::max()) {
            value = std::numeric_limits<int32_t>::max() + int64_t{negative};
            break;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

void PlayAzx() {
    if (songsize < 8 || std::memcmp(songdata, "ZXAudio!", 8) != 0) {
        ShowMessageBox("not a valid .azx file, aborting", nullptr, BoxIcon::None);
        return;
    }
    uint32_t pos = kScanStart;
    while (pos < songsize && songdata[pos] != kDataBlock && songdata[pos] != kInfoBlock)
        ++pos;
    if (pos < songsize && songdata[pos] == kInfoBlock) {
        pos = ReadTags(pos + 1);
        while (pos < songsize && songdata[pos] != kDataBlock)
            ++pos;
    }
    if (!songinfo.title.Empty()) nowplaying.Set(songinfo.title.Get());

    songchannelmask = session.channelmask.load();
    ++pos; // past the 0x15, or past the end when there is none
    ClearEvents();
    tempoaccumulator = 0.0;
    uint32_t replay = pos;
    const uint32_t datastart = pos;
    uint32_t repeats = SongRepeats();

    // At the data's end a further repeat reads it again from its start, the chip and the
    // tempo running on.
    while (pos < songsize ||
           (--repeats > 0 && datastart < songsize && ((pos = replay = datastart), true))) {
        if (session.stopflag != 0) return;
        session.progresspercent = static_cast<uint32_t>(uint64_t{pos} * 100 / songsize);
        const uint8_t* record = songdata + pos;
        const uint32_t left = songsize - pos;
        if (record[0] == kPause) {
            if (left < kPauseBytes) return;        // cut short by the end of the file
            RenderPause(BigEndian(record + 1, 3)); // a count of 0 only drops the queued writes
            pos += kPauseBytes;
        } else if (record[0] == kFrameEnd) {
            RenderSongFrame();
            ++pos;
            switch (StepTempo(session.speedfactor.load())) {
            case TempoStep::Repeat:
                pos = replay; // the frame's records, pauses included, are read again
                break;
            case TempoStep::Next:
                replay = pos;
                break;
            case TempoStep::SkipNext:
                // Only a pause right behind the frame end is passed over as a pause; the rest
                // is stepped over in write-sized steps up to the next frame end.
                if (pos < songsize && songdata[pos] == kPause) pos += kPauseBytes;
                while (pos < songsize && songdata[pos] != kFrameEnd)
                    pos += kWriteBytes;
                if (pos < songsize) ++pos;
                replay = pos;
                break;
            }
            ClearEvents();
        } else {
            if (left < kWriteBytes) return; // cut short by the end of the file
            const uint32_t stamp = BigEndian(record, 4);
            const uint8_t reg = record[4], value = record[5];
            if (reg <= kLastRegister) {
                AppendEvent(reg, value, stamp); // the surplus over 10000 is dropped
                pos += kWriteBytes;
            } else {
                ReportBadRegister(pos + 4, stamp, reg, value);
                pos += 3; // reading resumes inside the bad record
            }
        }
    }
}
