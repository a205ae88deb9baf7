// Fuzz target: the VTX player on any bytes (the first byte picks the speed): the header, the
// in-process unpacking and the frame loop in capture mode. No tarnok process is started.
#include "../players/fuzz_driver.h"

#include "players/song.h"
#include "players/songframe.h"
#include "players/vtx.h"
#include "players/vtx_exchange.h"
#include "players/vtx_header.h"

#include <cstdlib>

namespace {
// Declared lengths up to this are unpacked; larger ones up to the player's own bound would
// only make each run slow (the refusal above that bound is still reached).
constexpr uint32_t kUnpackLimit = 1u << 20;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtxexchangehooks.skip = true;
    if (size == 0) return 0;
    VtxHeader header;
    if (ReadVtxHeader(data + 1, static_cast<uint32_t>(size - 1), header) == VtxHeaderStatus::Ok &&
        header.unpackedlength > kUnpackLimit) {
        return 0;
    }
    FuzzPlay(PlayVtx, data, size, /*opensoutput=*/true);
    if (songinfo.title.Get().size() > 255 || songinfo.comments.Get().size() > 255) std::abort();
    if (songinfo.duration.Get().size() > 15) std::abort();
    if (songframehooks.count > kFuzzFrameLimit) std::abort();
    return 0;
}
