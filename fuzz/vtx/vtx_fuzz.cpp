// Fuzz target: the VTX player on any bytes (the first byte picks the speed): the header, the
// in-process unpacking and the frame loop in capture mode. No tarnok process is started.
#include "engine/capture.h"
#include "engine/chip.h"
#include "engine/session.h"
#include "engine/waveout.h"
#include "platform/msgbox/msgbox.h"
#include "players/song.h"
#include "players/songframe.h"
#include "players/vtx.h"
#include "players/vtx_exchange.h"
#include "players/vtx_header.h"

#include <cstdlib>
#include <vector>

namespace {
// Frames per input: enough to cross a few packets, few enough for thousands of runs a second.
constexpr uint64_t kFrameLimit = 120;
// Declared lengths up to this are unpacked; larger ones up to the player's own bound would
// only make each run slow (the refusal above that bound is still reached).
constexpr uint32_t kUnpackLimit = 1u << 20;

class NullSink final : public FrameSink {
  public:
    bool WriteFrame(const uint8_t*, size_t) override { return true; }
};
NullSink nullsink;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetBoxPresenter([](const MessageBoxRequest&) {});
        // The player is under test, not the chip: the smallest output (8000 Hz mono, 161
        // samples a frame) keeps the instrumented renderer from taking most of each run.
        session.SBRate = 8000;
        session.SBStereo = 0;
        vtxexchangehooks.skip = true;
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size); // exact size: ASan sees any overread
    VtxHeader header;
    if (ReadVtxHeader(bytes.data(), static_cast<uint32_t>(bytes.size()), header) ==
            VtxHeaderStatus::Ok &&
        header.unpackedlength > kUnpackLimit) {
        return 0;
    }
    static constexpr double kSpeeds[] = {1.0, 0.5, 2.0, 0.1, 0.0, 1.5};
    session.speedfactor = kSpeeds[data[0] % 6];
    session.framesink = &nullsink;
    session.stopflag = 0;
    songframehooks.limit = kFrameLimit;
    songframehooks.count = 0;
    SetupSession();
    ResetChip();
    ClearSongInfo();
    songdata = bytes.data();
    songsize = static_cast<uint32_t>(bytes.size());
    PlayVtx(); // opens the output itself
    songdata = nullptr;
    songsize = 0;
    FreeSession();
    session.stopflag = 1;
    WaitWaveOutputEnd();
    session.stopflag = 0;
    session.framesink = nullptr;
    if (songinfo.title.Get().size() > 255 || songinfo.comments.Get().size() > 255) std::abort();
    if (songinfo.duration.Get().size() > 15) std::abort();
    if (songframehooks.count > kFrameLimit) std::abort();
    return 0;
}
