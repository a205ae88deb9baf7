/*
 * Builds YM song bytes and LHA archives in memory, then plays them and records what comes out.
 * YmData turns a fixture into a YM file, LhaArchive can wrap it, WriteFile puts it in the test's
 * own directory and Play runs it through PlaySong. SetUp installs callbacks that fill frames_ and
 * boxes_ while a song plays; Play empties both first, so a test reads the results of its last
 * Play. The callbacks hold the fixture's pointer, so TearDown takes them out before the fixture
 * dies.
 */
#include "ym_fixture.h"

#include "engine/capture.h"
#include "engine/chip.h"
#include "lzh/lha_container.h"
#include "platform/msgbox/msgbox.h"
#include "players/song.h"
#include "players/songframe.h"
#include "players/ym_chip.h"
#include "tarnok/encoder.h"

#include <fstream>
#include <unistd.h>

namespace {
// Together with the process id this gives each test its own directory, even when test programs run
// side by side.
int testcounter = 0;

void Le16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Le32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Be16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void Be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
} // namespace

std::vector<uint8_t> LhaArchive(const LhaFixture& f) {
    // Only method '5' is compressed; with another digit the data is stored as it is under that
    // digit.
    const std::vector<uint8_t> packed =
        f.method == '5' ? lzh_encode_buffer(f.data.data(), f.data.size()) : f.data;
    // The CRC covers the original bytes, not the packed ones, so a reader can check it only after
    // unpacking.
    const uint16_t crc = LhaCrc16(f.data.data(), static_cast<uint32_t>(f.data.size()));
    std::vector<uint8_t> exts; // the chain after the first size field
    std::vector<uint8_t> out;
    auto chain = [&](std::vector<std::vector<uint8_t>> list) {
        // Each extension: type + fields + the size of the next one.
        std::vector<uint8_t> bytes;
        // Each size counts its own two bytes, and 0 ends the chain. Extensions of 3 and 5 bytes
        // give a first size of 5, then 7 after the first and 0 after the second, 12 chain bytes in
        // all.
        for (size_t i = 0; i < list.size(); ++i) {
            bytes.insert(bytes.end(), list[i].begin(), list[i].end());
            Le16(bytes, i + 1 < list.size() ? static_cast<uint32_t>(list[i + 1].size() + 2) : 0);
        }
        return bytes;
    };
    std::vector<std::vector<uint8_t>> list = f.extensions;
    // The CRC extension goes first so that its two zero bytes land at a fixed place, where they
    // are filled in once the header is complete.
    if (f.level == 2 && f.headercrc) list.insert(list.begin(), std::vector<uint8_t>{0x00, 0, 0});
    exts = chain(list);
    const uint32_t firstsize = list.empty() ? 0 : static_cast<uint32_t>(list[0].size() + 2);
    const std::string method = std::string("-lh") + f.method + "-";
    if (f.level <= 1) {
        out = {0, 0};
        out.insert(out.end(), method.begin(), method.end());
        // Level 1 counts the extensions as part of the packed size, since its header size stops
        // before them.
        Le32(out, static_cast<uint32_t>(packed.size() + (f.level == 1 ? exts.size() : 0)));
        Le32(out, static_cast<uint32_t>(f.data.size()));
        Le32(out, 0x5A2B1C00);
        out.push_back(f.level == 1 ? 0x20 : 0);
        out.push_back(static_cast<uint8_t>(f.level));
        out.push_back(static_cast<uint8_t>(f.name.size()));
        out.insert(out.end(), f.name.begin(), f.name.end());
        Le16(out, crc);
        if (f.level == 1) {
            out.push_back('U');
            Le16(out, firstsize);
        }
        // The size leaves out the first two bytes: a level-0 header with a 7-byte name is 31 bytes
        // long and stores 29. It has to fit one byte, which limits a level-0 name to 233 bytes.
        out[0] = static_cast<uint8_t>(out.size() - 2);
        uint8_t sum = 0;
        for (size_t i = 2; i < out.size(); ++i)
            sum = static_cast<uint8_t>(sum + out[i]);
        out[1] = sum;
        out.insert(out.end(), exts.begin(), exts.end());
    } else {
        out = {0, 0};
        out.insert(out.end(), method.begin(), method.end());
        Le32(out, static_cast<uint32_t>(packed.size()));
        Le32(out, static_cast<uint32_t>(f.data.size()));
        Le32(out, 1700000000);
        out.push_back(0x20);
        out.push_back(2);
        Le16(out, crc);
        out.push_back('U');
        Le16(out, firstsize);
        out.insert(out.end(), exts.begin(), exts.end());
        // Unlike the lower levels, level 2 stores the full header size, these two bytes and the
        // extensions included.
        out[0] = static_cast<uint8_t>(out.size());
        out[1] = static_cast<uint8_t>(out.size() >> 8);
        if (f.headercrc) {
            // Taken after the size is in place and while the CRC field is still zero; a reader has
            // to clear the field to get the same value.
            const uint16_t h = LhaCrc16(out.data(), static_cast<uint32_t>(out.size()));
            out[27] = static_cast<uint8_t>(h); // the type-0 extension's fields at 26 + 1
            out[28] = static_cast<uint8_t>(h >> 8);
        }
    }
    out.insert(out.end(), packed.begin(), packed.end());
    out.push_back(0); // the archive's end
    return out;
}

std::vector<uint8_t> YmData(const YmFixture& f) {
    std::vector<uint8_t> out(f.signature.begin(), f.signature.end());
    const uint32_t n = static_cast<uint32_t>(f.frames.size());
    // These three have no header: the frames follow the signature at once, with 14 registers each
    // and interleaved whatever f.interleaved says.
    const bool old = f.signature == "YM2!" || f.signature == "YM3!" || f.signature == "YM3b";
    const uint32_t regs = old ? 14 : 16;
    std::vector<uint8_t> block;
    const bool interleaved = old || f.interleaved;
    if (interleaved) {
        for (uint32_t r = 0; r < regs; ++r)
            for (uint32_t i = 0; i < n; ++i)
                block.push_back(r < f.frames[i].size() ? f.frames[i][r] : 0);
    } else {
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t r = 0; r < regs; ++r)
                block.push_back(r < f.frames[i].size() ? f.frames[i][r] : 0);
    }
    if (old) {
        out.insert(out.end(), block.begin(), block.end());
        if (f.signature == "YM3b") Le32(out, f.loop);
        return out;
    }
    const std::string check = "LeOnArD!";
    out.insert(out.end(), check.begin(), check.end());
    Be32(out, n);
    // Bit 0 follows f.interleaved, not the fixture's attributes: attributes 5 with interleaved
    // false is written as 4.
    Be32(out, (f.attributes & ~1u) | (f.interleaved ? 1u : 0u));
    // YM4! has a 32-bit drum count and no clock or rate. The other branch puts the drum count at
    // byte 20, the clock at 22, the rate at 26 and the loop at 28, so its drums begin at 34.
    if (f.signature == "YM4!") {
        Be32(out, static_cast<uint32_t>(f.drums.size()));
        Be32(out, f.loop);
    } else {
        Be16(out, static_cast<uint32_t>(f.drums.size()));
        Be32(out, f.clock);
        Be16(out, f.rate);
        Be32(out, f.loop);
        Be16(out, 0);
    }
    for (const auto& drum : f.drums) {
        Be32(out, static_cast<uint32_t>(drum.size()));
        out.insert(out.end(), drum.begin(), drum.end());
    }
    for (const std::string* text : {&f.title, &f.author, &f.comment}) {
        out.insert(out.end(), text->begin(), text->end());
        out.push_back(0);
    }
    out.insert(out.end(), block.begin(), block.end());
    if (f.end) {
        const std::string end = "End!";
        out.insert(out.end(), end.begin(), end.end());
    }
    return out;
}

YmFrames QuietFrames(uint32_t n, uint32_t registers) {
    std::vector<uint8_t> frame(registers, 0);
    frame[7] = 0x3F;
    frame[13] = 255;
    return YmFrames(n, frame);
}

void YmTest::SetUp() {
    dir_ = std::filesystem::temp_directory_path() /
           ("ovix_ym_" + std::to_string(::getpid()) + "_" + std::to_string(testcounter++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    SetBoxPresenter([this](const MessageBoxRequest& box) { boxes_.push_back(box.text); });
    songframehooks = SongFrameHooks{};
    songframehooks.observer = [this](const FrameEventQueue& queue) {
        std::vector<TimedWrite> frame;
        for (uint32_t i = 0; i < queue.count; ++i) {
            frame.push_back({queue.registers[i], queue.values[i], queue.stamps[i]});
            // Queue order is application order: the stamps must not go back, nor reach the end.
            EXPECT_LT(queue.stamps[i], kFrameTicks);
            if (i > 0) {
                EXPECT_LE(queue.stamps[i - 1], queue.stamps[i]);
            }
        }
        // A full queue could have lost writes, so a count equal to the maximum fails too.
        EXPECT_LT(queue.count, kMaxEvents); // nothing was dropped
        frames_.push_back(std::move(frame));
    };
    chipchoice = ChipChoice::Default;
    session.stopflag = 0;
    session.speedfactor = 1.0;
    session.SBRate = 22050;
    session.SBStereo = 0;
    session.SB16Bits = 1;
    session.SBOversample = 1;
    session.maxpacket = 4;
}

void YmTest::TearDown() {
    songframehooks = SongFrameHooks{};
    SetBoxPresenter(nullptr);
    chipchoice = ChipChoice::Default;
    session.stopflag = 0;
    session.speedfactor = 1.0;
    std::filesystem::remove_all(dir_);
}

std::string YmTest::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

void YmTest::Play(const std::string& path, double speed) {
    session.speedfactor = speed;
    frames_.clear();
    boxes_.clear();
    MemoryFrameSink sink;
    session.framesink = &sink;
    ResetNoiseSeed();
    PlaySong(path);
    // sink is a local, so the session must not keep its address after the return.
    session.framesink = nullptr;
    pcm_ = std::move(sink.bytes);
}

void YmTest::PlayYm(const YmFixture& fixture, bool raw, double speed) {
    LhaFixture archive;
    archive.data = YmData(fixture);
    Play(WriteFile("t.ym", raw ? archive.data : LhaArchive(archive)), speed);
}

std::vector<TimedWrite> YmTest::WritesOf(size_t frame, uint8_t reg) const {
    std::vector<TimedWrite> out;
    // A frame that was not rendered gives the same empty result as a frame without such writes, so
    // the frame count needs its own check.
    if (frame >= frames_.size()) return out;
    for (const TimedWrite& w : frames_[frame])
        if (w.reg == reg) out.push_back(w);
    return out;
}
