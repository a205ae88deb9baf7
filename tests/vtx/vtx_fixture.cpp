/*
 * Builds VTX songs in memory, writes them to a folder of the test's own and plays them through
 * PlaySong, recording what comes out. SetUp resets the global hooks and the session, then installs
 * callbacks that collect message boxes and rendered frames in the fixture's vectors; TearDown
 * removes them again. A test changes hooks after SetUp and before it plays, because SetUp
 * overwrites them.
 */
#include "vtx_fixture.h"

#include "engine/capture.h"
#include "engine/chip.h"
#include "platform/process/cancel.h"
#include "players/songframe.h"
#include "tarnok/encoder.h"

#include <cerrno>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {
int testcounter = 0;
}

std::vector<uint8_t> VtxFile(const VtxFixture& fixture) {
    std::vector<uint8_t> file(fixture.signature.begin(), fixture.signature.end());
    file.resize(16, 0);
    file[10] = static_cast<uint8_t>(fixture.year);
    file[11] = static_cast<uint8_t>(fixture.year >> 8);
    // A declared length of 0 or more is stored even if it contradicts the data, which lets a test
    // lie about the size.
    const uint32_t length = fixture.declaredlength >= 0
                                ? static_cast<uint32_t>(fixture.declaredlength)
                                : static_cast<uint32_t>(fixture.unpacked.size());
    for (int i = 0; i < 4; ++i)
        file[12 + i] = static_cast<uint8_t>(length >> (8 * i));
    for (const std::string& text : fixture.texts) {
        file.insert(file.end(), text.begin(), text.end());
        file.push_back(0);
    }
    // packedgiven alone decides here, so an empty stream can be stored on purpose.
    const std::vector<uint8_t> packed =
        fixture.packedgiven ? fixture.packed
                            : lzh_encode_buffer(fixture.unpacked.data(), fixture.unpacked.size());
    file.insert(file.end(), packed.begin(), packed.end());
    return file;
}

std::vector<uint8_t> RegisterData(uint32_t frames, uint8_t (*value)(uint32_t r, uint32_t f)) {
    std::vector<uint8_t> data(14u * frames);
    // Each register's values for all frames lie together: with 4 frames, register 2 of frame 3 is
    // at 2 * 4 + 3 = 11.
    for (uint32_t r = 0; r < 14; ++r)
        for (uint32_t f = 0; f < frames; ++f)
            data[r * frames + f] = value(r, f);
    return data;
}

std::string TarnokPath() {
    return std::string(OVIX_BIN_DIR) + "/tarnok";
}

bool NoChildLeft() {
    int status = 0;
    // With WNOHANG a running child gives 0 and a zombie gives its pid, so only the ECHILD failure
    // means no child. A zombie found here is reaped by the call, so a second call may answer
    // differently.
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

void VtxTest::SetUp() {
    dir_ = std::filesystem::temp_directory_path() /
           ("ovix_vtx_" + std::to_string(::getpid()) + "_" + std::to_string(testcounter++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    SetBoxPresenter([this](const MessageBoxRequest& box) {
        EXPECT_FALSE(box.hascaption) << box.text;
        std::lock_guard<std::mutex> guard(boxlock_);
        boxes_.push_back(box.text);
    });
    songframehooks = SongFrameHooks{};
    songframehooks.observer = [this](const FrameEventQueue& queue) {
        FrameWrites frame;
        for (uint32_t i = 0; i < queue.count; ++i) {
            frame.regs.push_back(queue.registers[i]);
            frame.values.push_back(queue.values[i]);
            // Once false it stays false, so a single nonzero stamp in any frame is remembered.
            stampsallzero_ = stampsallzero_ && queue.stamps[i] == 0;
        }
        frames_.push_back(std::move(frame));
    };
    vtxexchangehooks = VtxExchangeHooks{};
    // A cancel keeps later exchanges from starting, so one left by an earlier test has to be
    // lifted first.
    ResetChildWaitCancel();
    vtxexchangehooks.program = TarnokPath();
    vtxexchangehooks.pollms = 200; // the real tarnok is done long before the tenth poll (2 s)
    session.stopflag = 0;
    session.speedfactor = 1.0;
    session.SBRate = 22050;
    session.SBStereo = 0;
    session.SB16Bits = 0;
    session.maxpacket = 4;
}

void VtxTest::TearDown() {
    // The observer and the box presenter capture this, so both must be gone before the fixture is
    // destroyed.
    songframehooks = SongFrameHooks{};
    vtxexchangehooks = VtxExchangeHooks{};
    ResetChildWaitCancel();
    SetBoxPresenter(nullptr);
    session.stopflag = 0;
    session.speedfactor = 1.0;
    EXPECT_TRUE(NoChildLeft());
    std::filesystem::remove_all(dir_);
}

std::string VtxTest::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

std::string VtxTest::WriteScript(const std::string& name, const std::string& body) {
    const std::string text = "#!/bin/sh\n" + body + "\n";
    const std::string path = WriteFile(name, std::vector<uint8_t>(text.begin(), text.end()));
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

void VtxTest::Play(const std::string& path, double speed) {
    session.speedfactor = speed;
    // The sink lives only for this call, so framesink is cleared before returning. Only pcm_ is
    // replaced by each play; frames_ and boxes_ keep growing until a test clears them.
    MemoryFrameSink sink;
    session.framesink = &sink;
    ResetNoiseSeed();
    PlaySong(path);
    session.framesink = nullptr;
    pcm_ = std::move(sink.bytes);
}

void VtxTest::PlayFixture(const VtxFixture& fixture, double speed, const std::string& name) {
    Play(WriteFile(name, VtxFile(fixture)), speed);
}

std::vector<std::string> VtxTest::Texts() {
    std::lock_guard<std::mutex> guard(boxlock_);
    return boxes_;
}
