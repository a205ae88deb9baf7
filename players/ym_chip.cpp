/*
 * Settles which chip and clock a song plays on before it starts. PrepareSongChip resets the
 * per-song globals, then stores in chipmodel what SongChipModel derives from the user's choice and
 * the file's bytes. Only a YM song has its clock read from the file, through YmClockOf, which
 * first unpacks the header if the data is an LHA archive.
 */
#include "players/ym_chip.h"

#include "lzh/lha_container.h"
#include "players/songfile.h"
#include "players/ym_format.h"

#include <cstring>

std::atomic<ChipChoice> chipchoice{ChipChoice::Default};
SharedText songnotes{SharedText::kUnbounded};
std::atomic<int64_t> songloopframe{-1};

namespace {

// The YM5/YM6 clock field ends at byte 26.
constexpr uint32_t kClockPeek = 26;

uint32_t YmClockOf(const uint8_t* data, uint32_t size) {
    if (!HasLhaSignature(data, size)) return PeekYmClock(data, size);
    LhaMember member;
    if (ReadLhaMember(data, size, static_cast<uint32_t>(kMaxSongFileBytes), member) !=
        LhaStatus::Ok)
        return kYmDefaultClock;
    uint8_t head[kClockPeek] = {};
    // A 10-byte member gives count 10, which PeekYmClock turns into the default clock because it
    // needs 26.
    const uint32_t count = member.originalsize < kClockPeek ? member.originalsize : kClockPeek;
    if (ExtractLhaMember(data, member, head, count) != LhaStatus::Ok) return kYmDefaultClock;
    return PeekYmClock(head, count);
}

} // namespace

ChipModel SongChipModel(SongFormat format, const uint8_t* data, uint32_t size) {
    ChipModel model;
    const ChipChoice choice = chipchoice.load();
    bool ym = choice == ChipChoice::Ym;
    if (format == SongFormat::Ym) {
        // Default and Auto both land on the YM chip here; only an explicit Ay overrides it.
        ym = choice != ChipChoice::Ay;
        model.clock = YmClockOf(data, size);
    } else if (format == SongFormat::Vtx && choice == ChipChoice::Auto) {
        ym = size >= 2 && std::memcmp(data, "ym", 2) == 0;
    }
    model.type = ym ? ChipType::Ym : ChipType::Ay;
    return model;
}

void PrepareSongChip(SongFormat format, bool read, const uint8_t* data, uint32_t size) {
    songnotes.Clear();
    songloopframe = -1;
    // When read is false, data and size are never looked at.
    chipmodel = read ? SongChipModel(format, data, size) : ChipModel{};
}
