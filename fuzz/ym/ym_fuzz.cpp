// Fuzz target: the YM player on any bytes (the first byte picks the speed): the LHA
// container, the YM header, the effects and a bounded number of frames in capture mode, with
// the chip model chosen from the same bytes as the song dispatcher does.
#include "../players/fuzz_driver.h"

#include "engine/chip.h"
#include "players/song.h"
#include "players/songframe.h"
#include "players/ym.h"
#include "players/ym_chip.h"
#include "players/ym_format.h"

#include "lzh/lha_container.h"

#include <cstdlib>

namespace {
// Archived files up to this original size are unpacked; larger ones up to the player's own
// bound would only make each run slow (the refusal above that bound is still reached).
constexpr uint32_t kUnpackLimit = 1u << 20;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    LhaMember member;
    if (ReadLhaMember(data + 1, static_cast<uint32_t>(size - 1), UINT32_MAX, member) ==
            LhaStatus::Ok &&
        member.originalsize > kUnpackLimit)
        return 0;
    PrepareSongChip(SongFormat::Ym, true, data + 1, static_cast<uint32_t>(size - 1));
    if (chipmodel.clock < kYmMinClock || chipmodel.clock > kYmMaxClock) std::abort();
    FuzzPlay(PlayYm, data, size, /*opensoutput=*/true);
    if (songinfo.title.Get().size() > 255 || songinfo.comments.Get().size() > 255) std::abort();
    if (songinfo.duration.Get().size() > 15) std::abort();
    if (songframehooks.count > kFuzzFrameLimit) std::abort();
    chipmodel = ChipModel{};
    return 0;
}
