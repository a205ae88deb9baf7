/*
 * Builds song files byte by byte, plays them into a memory sink and records what the player did.
 * SetUp hangs a box presenter and a frame observer on global hooks; both write to record_ through
 * this, so TearDown has to unhook them before the fixture goes away. Play lends the session a sink
 * for one playback. The AzxBuilder calls append in file order and do not check it, which lets
 * tests build broken files too.
 */
#include "player_fixture.h"

#include "engine/capture.h"

#include <fstream>

namespace {
int testcounter = 0;
}

void PlayerTest::SetUp() {
    // The process id keeps parallel test processes apart, the counter the tests within one
    // process.
    dir_ = std::filesystem::temp_directory_path() /
           ("ovix_players_" + std::to_string(::getpid()) + "_" + std::to_string(testcounter++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    SetBoxPresenter([this](const MessageBoxRequest& box) {
        std::lock_guard<std::mutex> guard(boxlock_);
        record_.boxes.push_back(box);
    });
    // Frames with no writes are recorded as well, so an index means the same rendered frame in
    // frames, progress and playlistflags.
    songframehooks.observer = [this](const FrameEventQueue& queue) {
        Frame frame;
        for (uint32_t i = 0; i < queue.count; ++i) {
            frame.push_back({queue.registers[i], queue.values[i], queue.stamps[i]});
        }
        record_.frames.push_back(std::move(frame));
        record_.progress.push_back(session.progresspercent);
        record_.playlistflags.push_back(playlistflag);
    };
    songframehooks.limit = 0;
    songframehooks.count = 0;
    session.stopflag = 0;
    session.speedfactor = 1.0;
}

void PlayerTest::TearDown() {
    songframehooks = SongFrameHooks{};
    SetBoxPresenter(nullptr);
    session.stopflag = 0;
    session.speedfactor = 1.0;
    std::filesystem::remove_all(dir_);
}

// name may hold subfolders, which are created. The stream closes on return, so the caller can open
// the path at once.
std::string PlayerTest::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

std::string PlayerTest::WriteText(const std::string& name, const std::string& text) {
    return WriteFile(name, std::vector<uint8_t>(text.begin(), text.end()));
}

// pcm is replaced by each call, while frames and boxes keep growing until a test clears them.
void PlayerTest::Play(const std::string& path, double speed, bool playlist) {
    session.speedfactor = speed;
    MemoryFrameSink sink;
    session.framesink = &sink;
    if (playlist) {
        PlayPlaylist(path);
    } else {
        PlaySong(path);
    }
    session.framesink = nullptr;
    record_.pcm = sink.bytes;
}

std::vector<uint8_t> PsgFile(const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> file = {'P', 'S', 'G', 0x1A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

AzxBuilder::AzxBuilder() : bytes{'Z', 'X', 'A', 'u', 'd', 'i', 'o', '!', 1, 0, 0} {}

AzxBuilder& AzxBuilder::Tag(uint8_t tag, const std::string& text) {
    // A size of 11 means nothing but the header so far, so the first tag opens the info block.
    if (bytes.size() == 11) bytes.push_back(0x10);
    bytes.push_back(tag);
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return *this;
}

AzxBuilder& AzxBuilder::EndTags() {
    bytes.push_back(0);
    return *this;
}

AzxBuilder& AzxBuilder::Data() {
    bytes.push_back(0x15);
    return *this;
}

// Six bytes, the stamp with its high byte first: 0x1234 becomes 00 00 12 34.
AzxBuilder& AzxBuilder::Write(uint32_t stamp, uint8_t reg, uint8_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(stamp >> shift));
    bytes.push_back(reg);
    bytes.push_back(value);
    return *this;
}

AzxBuilder& AzxBuilder::FrameEnd() {
    bytes.push_back(0xFF);
    return *this;
}

// The count has 24 bits, high byte first, so 3 becomes FE 00 00 03 and higher bits are dropped.
AzxBuilder& AzxBuilder::Pause(uint32_t frames) {
    bytes.push_back(0xFE);
    for (int shift = 16; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(frames >> shift));
    return *this;
}

AzxBuilder& AzxBuilder::Raw(const std::vector<uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
}

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    return hash;
}
