// The optional "quality" setting, added by hand to the settings file: through the program's own
// start a song then plays in the hq render mode, byte for byte as ovix-play --quality hq
// renders it, and neither the start nor a save adds the value or changes one the user added.
#include <QCoreApplication>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/render_hq.h"
#include "engine/session.h"
#include "platform/audio/test_device.h"
#include "tests/ui/playback_fixture.h"
#include "ui/playbackthread.h"
#include "ui/settings/settings_store.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sample bytes of a WAV file ovix-play wrote (its "data" chunk); empty when there is none.
std::vector<uint8_t> WavData(const std::string& path) {
    const std::string file = ReadAll(path);
    for (std::size_t at = 12; at + 8 <= file.size();) {
        uint32_t size = 0;
        std::memcpy(&size, file.data() + at + 4, 4);
        if (file.compare(at, 4, "data") == 0) {
            const std::size_t length = std::min<std::size_t>(size, file.size() - at - 8);
            return {file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                    file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length)};
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// ovix-play's render of `song` with `options`: its exit status must be 0.
std::vector<uint8_t> OvixPlayRender(std::vector<std::string> options, const std::string& song,
                                    const std::string& out) {
    const std::string program = std::string(OVIX_BIN_DIR) + "/ovix-play";
    std::vector<std::string> args = {program, "-q"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-o", out, song});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ovix-play " << status;
    return WavData(out);
}

// Where two renders part: "same", else their sizes and the first byte that differs.
std::string Compared(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a == b) return "same";
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    return std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           " bytes, first difference at " + std::to_string(at);
}

struct Format {
    const char* name;
    const char* output; // the dialog's combo indices, as stored
    const char* frequency;
    const char* format; // the same choice for ovix-play
    const char* rate;
};

class QualitySettingTest : public PlaybackTest, public ::testing::WithParamInterface<Format> {
  protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        WriteSetting("output", GetParam().output);
        WriteSetting("frequency", GetParam().frequency);
        settings_ = folder_ + "/Brindlemark/Ovix/registry.reg";
    }
    void TearDown() override {
        PlaybackTest::TearDown();
        session.quality = kQualityDefault; // for the tests after this one
    }

    // Runs the program's start and plays `song` to its end; the bytes the device played. The
    // device plays as a sound card does, taking time for each buffer (here 100 ms, more than
    // twice a packet's 40 ms, as slack for a loaded machine): the first two buffers are queued
    // at once and filled while queued, so a buffer finished at once would play whatever of its
    // packet had been rendered by then.
    std::vector<uint8_t> PlayThrough(const std::string& song) {
        TakeTestDevicePlayed();
        RunModal([&](PlayerDialog&) {
            PressPlay(song);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            auto next = std::chrono::steady_clock::now() + kBufferTime;
            while (LookNow() != kIdle || PlaybackThreadRunning()) {
                ASSERT_LT(std::chrono::steady_clock::now(), end) << "the song never ended";
                if (std::chrono::steady_clock::now() >= next) {
                    FinishTestBuffer();
                    next = std::chrono::steady_clock::now() + kBufferTime;
                }
                QCoreApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        return TakeTestDevicePlayed();
    }
    static constexpr auto kBufferTime = std::chrono::milliseconds(100);
    std::vector<uint8_t> Render(std::vector<std::string> options, const std::string& song) {
        options.insert(options.end(), {"--format", GetParam().format, "--rate", GetParam().rate});
        return OvixPlayRender(options, song, dir_ + "/render.wav");
    }

    std::string settings_; // the settings file
};

TEST_P(QualitySettingTest, HqFromTheSettingsFilePlaysAsOvixPlayRendersIt) {
    // Its tone climbs through pitches that alias. Whole packets (the fixture's maxpacket is 2):
    // a packet still incomplete at a song's end is not played.
    const std::string song = WritePsg("song.psg", 24);
    const std::vector<uint8_t> plain = PlayThrough(song);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(Compared(plain, Render({}, song)), "same") << "without the value: the default mode";
    EXPECT_EQ(ReadAll(settings_).find("quality"), std::string::npos)
        << "neither the start nor the saves of Play and Exit add it";

    // As a user adds it: a line at the end of the key's section.
    std::ofstream(settings_, std::ios::app) << "\"quality\"=\"hq\"\n";
    const std::vector<uint8_t> hq = PlayThrough(song);
    EXPECT_NE(Compared(hq, plain), "same");
    EXPECT_EQ(Compared(hq, Render({"--quality", "hq"}, song)), "same");
    EXPECT_STREQ(ReadSetting("quality"), "hq") << "the saves of Play and Exit keep it";
}

INSTANTIATE_TEST_SUITE_P(Formats, QualitySettingTest,
                         ::testing::Values(Format{"mono8_22k", "3", "1", "8bit/mono", "22050"},
                                           Format{"stereo16_44k", "0", "0", "16bit/stereo",
                                                  "44100"}),
                         [](const ::testing::TestParamInfo<Format>& p) { return p.param.name; });

} // namespace
