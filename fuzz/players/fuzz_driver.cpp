#include "fuzz_driver.h"

#include "engine/capture.h"
#include "engine/chip.h"
#include "engine/session.h"
#include "engine/waveout.h"
#include "platform/msgbox/msgbox.h"
#include "players/song.h"
#include "players/songframe.h"

#include <vector>

namespace {
class NullSink final : public FrameSink {
  public:
    bool WriteFrame(const uint8_t*, size_t) override { return true; }
};
NullSink nullsink;
} // namespace

void FuzzPlay(void (*player)(), const uint8_t* data, size_t size, bool opensoutput) {
    static const bool ready = [] {
        SetBoxPresenter([](const MessageBoxRequest&) {});
        // The players are under test, not the chip: the smallest output (8000 Hz mono, 161
        // samples a frame) keeps the instrumented renderer from taking most of each run.
        session.SBRate = 8000;
        session.SBStereo = 0;
        return true;
    }();
    (void)ready;
    if (size == 0) return;
    static constexpr double kSpeeds[] = {1.0, 0.5, 2.0, 0.1, 0.0, 1.5};
    session.speedfactor = kSpeeds[data[0] % 6];
    std::vector<uint8_t> bytes(data + 1, data + size); // exact size: ASan sees any overread
    session.framesink = &nullsink;
    session.stopflag = 0;
    songframehooks.limit = kFuzzFrameLimit;
    songframehooks.count = 0;
    SetupSession();
    ResetChip();
    ClearSongInfo();
    if (!opensoutput) OpenWaveOutput();
    songdata = bytes.data();
    songsize = static_cast<uint32_t>(bytes.size());
    player();
    songdata = nullptr;
    songsize = 0;
    FreeSession();
    session.stopflag = 1;
    WaitWaveOutputEnd();
    session.stopflag = 0;
    session.framesink = nullptr;
}
