// The device layer: selection, the volume word, reset and header rules, the ALSA file
// backend writing what it played, a missing card failing fast, the null device's messages.
#include "platform/audio/headless_target.h"
#include "platform/audio/test_device.h"
#include "platform/audio/wave_device.h"
#include "tests/support/fades.h"
#include "tests/support/test_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// Takes the place of a player's message target and keeps nothing but the number of messages. The
// count is atomic because the ALSA tests poll it through WaitFor while the device is still
// playing.
struct CountingTarget final : WaveTarget {
    void PostWaveDone(WaveHeader*) override { ++posts; }
    std::atomic<int> posts{0};
};

// Polls pred once a millisecond and gives up after 10 s on the steady clock, which a change of the
// system's time doesn't move. pred runs before the deadline is looked at, so a condition that
// already holds returns without a sleep. A timeout returns false, which the callers' ASSERT_TRUE
// turns into the end of the test.
bool WaitFor(const std::function<bool()>& pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Derives the two dependent fields so that they agree with the rest: 2 channels of 16 bits make a
// 4-byte frame, and 44100 of those make 176400 bytes a second. Nothing is checked here, so a test
// can also build a format the device must refuse.
WaveFormat Format(uint16_t channels, uint16_t bits, uint32_t rate) {
    WaveFormat f;
    f.nChannels = channels;
    f.wBitsPerSample = bits;
    f.nSamplesPerSec = rate;
    f.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// The chosen device and the test device's state outlive a test, so TearDown puts both back.
// GoogleTest runs it after a failed ASSERT too, so one test's failure doesn't leave its device to
// the next.
class AudioTest : public ::testing::Test {
  protected:
    void TearDown() override {
        SetAudioDevice("");
        ResetTestDevice();
    }
    // Built anew with the fixture, so its count starts at 0 in each test.
    CountingTarget target;
};

TEST_F(AudioTest, SelectionFollowsTheApiThenTheEnvironment) {
    setenv("OVIX_AUDIO_DEVICE", "null", 1);
    EXPECT_EQ(AudioDevice(), "null");
    SetAudioDevice("hw:3");
    EXPECT_EQ(AudioDevice(), "hw:3");
    SetAudioDevice("");
    // The checks above are EXPECTs, not ASSERTs, so a failure still reaches this line and the
    // variable doesn't leak into later tests.
    unsetenv("OVIX_AUDIO_DEVICE");
    EXPECT_EQ(AudioDevice(), "default");
}

TEST_F(AudioTest, BadFormatsAreRefusedByQueryAndOpen) {
    SetAudioDevice("null");
    WaveFormat f = Format(2, 16, 44100);
    EXPECT_EQ(WaveOutQuery(f), kWaveOk);
    // Two 16-bit channels need a frame of 4 bytes; 3 contradicts the channel and bit counts, which
    // stay valid.
    f.nBlockAlign = 3;
    EXPECT_EQ(WaveOutQuery(f), kWaveBadFormat);
    WaveDevice* d = nullptr;
    // Format gives this a consistent frame of 6 bytes, so it is the channel count that is refused.
    EXPECT_EQ(WaveOutOpen(&d, Format(3, 16, 44100), &target), kWaveBadFormat);
    EXPECT_EQ(WaveOutOpen(&d, Format(2, 16, 44100), nullptr), kWaveInvalidParam);
    // The refused opens must leave the caller's pointer as it was.
    EXPECT_EQ(d, nullptr);
}

TEST_F(AudioTest, VolumeWordScalesLeftAndRightAsTheyPlay) {
    SetAudioDevice("test");
    WaveDevice* d = nullptr;
    ASSERT_EQ(WaveOutOpen(&d, Format(2, 16, 22050), &target), kWaveOk);
    // Left 0x4000 at half volume, right -0x4000 at full.
    uint8_t bytes[4] = {0x00, 0x40, 0x00, 0xC0};
    WaveHeader h;
    h.data = bytes;
    h.length = sizeof bytes;
    // The low word scales the left channel, the high word the right. 0x8000 is half, so 0x4000
    // comes out as 0x2000 (bytes 00 20); 0xFFFF leaves the right's -0x4000 (bytes 00 C0)
    // unchanged.
    ASSERT_EQ(WaveOutSetVolume(d, 0xFFFF8000), kWaveOk);
    ASSERT_EQ(WaveOutPrepareHeader(d, &h), kWaveOk);
    ASSERT_EQ(WaveOutWrite(d, &h), kWaveOk);
    // The test device plays nothing until it is advanced, so the header is certain to be still
    // queued here.
    EXPECT_EQ(WaveOutUnprepareHeader(d, &h), kWaveStillPlaying);
    // Advances by frames and returns the number of buffers finished: one 4-byte frame is the whole
    // buffer.
    EXPECT_EQ(AdvanceTestDevice(1), 1);
    EXPECT_EQ(TakeTestDevicePlayed(), (std::vector<uint8_t>{0x00, 0x20, 0x00, 0xC0}));
    EXPECT_TRUE(h.flags.load() & kWaveHeaderDone);
    EXPECT_EQ(target.posts.load(), 1);
    EXPECT_EQ(WaveOutUnprepareHeader(d, &h), kWaveOk);
    EXPECT_EQ(WaveOutWrite(d, &h), kWaveUnprepared);
    EXPECT_EQ(WaveOutClose(d), kWaveOk);
}

TEST_F(AudioTest, AfterTheMarkedEndEveryBufferPlaysSilenceUntilAReset) {
    SetAudioDevice("test");
    WaveDevice* d = nullptr;
    ASSERT_EQ(WaveOutOpen(&d, Format(1, 8, 22050), &target), kWaveOk);
    std::vector<uint8_t> a(4, 0x11), b(4, 0x22), c(4, 0x33);
    WaveHeader h[3];
    uint8_t* data[3] = {a.data(), b.data(), c.data()};
    // An ASSERT returns from the function it stands in, here the lambda alone: after a failure the
    // test goes on, and the counts and bytes checked later fail as well.
    auto queue = [&](WaveHeader& x) {
        ASSERT_EQ(WaveOutPrepareHeader(d, &x), kWaveOk);
        ASSERT_EQ(WaveOutWrite(d, &x), kWaveOk);
    };
    for (int i = 0; i < 3; ++i) {
        h[i].data = data[i], h[i].length = 4;
        queue(h[i]);
    }
    ASSERT_EQ(WaveOutEndAfter(d, &h[1]), kWaveOk); // a queued header: silence after it
    // A buffer silenced by the marked end still takes its time and counts as finished: 12 one-byte
    // frames complete all three.
    EXPECT_EQ(AdvanceTestDevice(12), 3);
    // Unsigned 8-bit samples rest at their midpoint, 0x80, not at 0.
    const std::vector<uint8_t> u8silence(4, 0x80);
    std::vector<uint8_t> expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    expected.insert(expected.end(), u8silence.begin(), u8silence.end());
    EXPECT_EQ(TakeTestDevicePlayed(), expected);

    ASSERT_EQ(WaveOutReset(d), kWaveOk); // a reset ends the silence
    queue(h[0]);
    EXPECT_EQ(AdvanceTestDevice(4), 1);
    EXPECT_EQ(TakeTestDevicePlayed(), a);
    ASSERT_EQ(WaveOutEndAfter(d, &h[0]), kWaveOk); // played already: silent from now on
    queue(h[2]);
    EXPECT_EQ(AdvanceTestDevice(4), 1);
    EXPECT_EQ(TakeTestDevicePlayed(), u8silence);
    EXPECT_EQ(WaveOutEndAfter(nullptr, &h[0]), kWaveInvalidHandle);
    EXPECT_EQ(WaveOutClose(d), kWaveOk);
}

TEST_F(AudioTest, ResetGivesEveryQueuedBufferBackWithItsMessage) {
    SetAudioDevice("test");
    WaveDevice* d = nullptr;
    ASSERT_EQ(WaveOutOpen(&d, Format(1, 8, 22050), &target), kWaveOk);
    std::vector<uint8_t> a(100), b(100);
    WaveHeader ha, hb;
    ha.data = a.data(), ha.length = 100;
    hb.data = b.data(), hb.length = 100;
    for (WaveHeader* h : {&ha, &hb}) {
        ASSERT_EQ(WaveOutPrepareHeader(d, h), kWaveOk);
        ASSERT_EQ(WaveOutWrite(d, h), kWaveOk);
    }
    // At one byte a frame, 150 frames finish the first buffer and leave the second half played.
    EXPECT_EQ(AdvanceTestDevice(150), 1);
    EXPECT_EQ(WaveOutPause(d), kWaveOk);
    EXPECT_EQ(AdvanceTestDevice(100), 0); // paused: nothing plays
    EXPECT_EQ(WaveOutReset(d), kWaveOk);
    // One message came from the finished buffer and one from the reset, which must not report the
    // first again. The count is read without a wait, so the reset has to post before it returns.
    EXPECT_EQ(target.posts.load(), 2);
    EXPECT_TRUE(GetTestDeviceState().queue.empty());
    EXPECT_EQ(WaveOutClose(d), kWaveOk);
    EXPECT_EQ(WaveOutWrite(nullptr, &ha), kWaveInvalidHandle);
}

// And quietly: ALSA's own "ALSA lib ..." lines would come before the program's message.
TEST_F(AudioTest, MissingCardFailsAtOnceWithoutAlsasOwnMessages) {
    for (const char* name : {"hw:97", "ovix-no-such-pcm", "default"}) {
        SetAudioDevice(name);
        ::testing::internal::CaptureStderr();
        WaveDevice* d = nullptr;
        const WaveResult query = WaveOutQuery(Format(2, 16, 44100));
        const WaveResult open = WaveOutOpen(&d, Format(2, 16, 44100), &target);
        // Taken before the branch below, so that the capture is closed on the path that continues
        // too; GoogleTest allows one stderr capture at a time.
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (d) { // "default" on a machine with sound
            EXPECT_EQ(WaveOutClose(d), kWaveOk);
            continue;
        }
        EXPECT_NE(query, kWaveOk) << name;
        EXPECT_EQ(open, kWaveBadDevice) << name;
        EXPECT_EQ(err, "") << name;
    }
}

TEST_F(AudioTest, AlsaFilePcmWritesWhatWasPlayed) {
    const TestFolder folder("ovix-alsa");
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder / "out.raw";
    // ALSA's file PCM records the samples it is given, so the test can compare bytes without a
    // sound card.
    SetAudioDevice("file:'" + path + "',raw");
    const WaveFormat f = Format(2, 16, 44100);
    ASSERT_EQ(WaveOutQuery(f), kWaveOk);
    WaveDevice* d = nullptr;
    ASSERT_EQ(WaveOutOpen(&d, f, &target), kWaveOk);
    // Two buffers of 0.05 s each with distinct ramps; the second at half volume on the left.
    std::vector<uint8_t> a(4 * 2205), b(4 * 2205);
    for (size_t i = 0; i < a.size(); ++i) {
        // The products wrap at 256 (i = 37 gives 259, stored as 3). The different factors and the
        // offset of 1 let a swapped or repeated buffer show up.
        a[i] = static_cast<uint8_t>(i * 7);
        b[i] = static_cast<uint8_t>(i * 13 + 1);
    }
    WaveHeader ha, hb;
    ha.data = a.data(), ha.length = static_cast<uint32_t>(a.size());
    hb.data = b.data(), hb.length = static_cast<uint32_t>(b.size());
    for (WaveHeader* h : {&ha, &hb}) {
        ASSERT_EQ(WaveOutPrepareHeader(d, h), kWaveOk);
        ASSERT_EQ(WaveOutWrite(d, h), kWaveOk);
    }
    // The length expected below needs both buffers played in full, so the close waits for both
    // messages.
    ASSERT_TRUE(WaitFor([&] { return target.posts.load() == 2; }));
    EXPECT_EQ(WaveOutClose(d), kWaveOk);

    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    std::vector<uint8_t> expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    // The sound fades in over its first 5 ms (220 frames); no end was marked, so the close
    // cuts it: it fades out over 5 ms more from its last frame.
    ASSERT_EQ(file.size(), expected.size() + 4 * 220);
    // Sizes are halved because the comparison counts 16-bit samples: 17640 bytes are 8820 samples.
    // This call covers the two buffers, with the fade in at their start.
    ExpectFaded(file, 0, expected, expected.size() / 2, 2, 220, true, false);
    // The last frame, 4 bytes, is repeated 220 times as the level the sound would have held; the
    // closing fade is checked against that, from sample 8820 on.
    const std::vector<uint8_t> last(expected.end() - 4, expected.end());
    std::vector<uint8_t> held;
    for (int i = 0; i < 220; ++i)
        held.insert(held.end(), last.begin(), last.end());
    ExpectFaded(file, expected.size() / 2, held, held.size() / 2, 2, 220, false, true);
}

TEST_F(AudioTest, AlsaVolumeChangesGlideInsteadOfStepping) {
    const TestFolder folder("ovix-alsa");
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder / "out.raw";
    SetAudioDevice("file:'" + path + "',raw");
    const WaveFormat f = Format(2, 16, 44100);
    WaveDevice* d = nullptr;
    ASSERT_EQ(WaveOutOpen(&d, f, &target), kWaveOk);
    // Three buffers of 50 ms, both channels at 0x4000; half volume once the first is played.
    std::vector<uint8_t> data(4 * 2205);
    for (size_t i = 0; i < data.size(); i += 2)
        data[i] = 0x00, data[i + 1] = 0x40;
    WaveHeader h[3];
    for (WaveHeader& x : h) {
        x.data = data.data(), x.length = static_cast<uint32_t>(data.size());
        ASSERT_EQ(WaveOutPrepareHeader(d, &x), kWaveOk);
        ASSERT_EQ(WaveOutWrite(d, &x), kWaveOk);
    }
    // At least 1, not exactly 1: another buffer may finish between two polls.
    ASSERT_TRUE(WaitFor([&] { return target.posts.load() >= 1; }));
    ASSERT_EQ(WaveOutSetVolume(d, 0x80008000), kWaveOk);
    ASSERT_TRUE(WaitFor([&] { return target.posts.load() == 3; }));
    EXPECT_EQ(WaveOutClose(d), kWaveOk);

    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(file.size(), 3 * data.size() + 4 * 220); // and the close's fade out
    // Leaves out the close's fade, which would break the checks of the final level and of the step
    // size.
    const size_t samples = 3 * data.size() / 2;
    // After the 5 ms fade in: from full to half volume (0x4000 to 0x2000) in steps of at most
    // 0x4000 over 5 ms at the full range's pace, on each channel.
    for (uint32_t c = 0; c < 2; ++c) {
        EXPECT_EQ(Sample16(file, 2 * 220 + c), 0x4000) << c;
        EXPECT_EQ(Sample16(file, samples - 2 + c), 0x2000) << c;
        int32_t steps = 0;
        // Starts one frame after the end of the fade in, since each sample is compared with the
        // one a frame earlier on the same channel.
        for (size_t i = 2 * 221 + c; i < samples; i += 2) {
            const int32_t step = Sample16(file, i - 2) - Sample16(file, i);
            ASSERT_GE(step, 0) << i;
            // The limit is 16384 / 220 + 1 = 75 a frame, so the drop of 8192 needs at least 110
            // frames; a jump to half volume fails here.
            ASSERT_LE(step, 0x4000 / 220 + 1) << i;
            steps += step != 0;
        }
        EXPECT_GE(steps, 100) << c; // about 110 frames (2.5 ms) for half the range
    }
}

TEST_F(AudioTest, AlsaSoundCutByAStopFadesOutInsteadOfJumping) {
    const TestFolder folder("ovix-alsa");
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder / "out.raw";
    SetAudioDevice("file:'" + path + "',raw");
    WaveDevice* d = nullptr;
    ASSERT_EQ(WaveOutOpen(&d, Format(2, 16, 44100), &target), kWaveOk);
    std::vector<uint8_t> data(4 * 44100); // 1 s, both channels at -0x4000
    for (size_t i = 0; i < data.size(); i += 2)
        data[i] = 0x00, data[i + 1] = 0xC0;
    WaveHeader h;
    h.data = data.data(), h.length = static_cast<uint32_t>(data.size());
    ASSERT_EQ(WaveOutPrepareHeader(d, &h), kWaveOk);
    ASSERT_EQ(WaveOutWrite(d, &h), kWaveOk);
    ASSERT_TRUE(WaitFor([&] {
        std::error_code ec;
        // The file's growth is polled because the buffer's message would come only after the full
        // second. The overload with ec doesn't throw while the file is missing but returns the
        // largest value, which would pass the size test; hence !ec, read after the call has set
        // it.
        return std::filesystem::file_size(path, ec) >= 4 * 4410 && !ec; // 0.1 s in the file
    }));
    // A stop's close: pause, reset (the buffer comes back unfinished), close.
    ASSERT_EQ(WaveOutPause(d), kWaveOk);
    ASSERT_EQ(WaveOutReset(d), kWaveOk);
    EXPECT_EQ(WaveOutClose(d), kWaveOk);

    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GE(file.size(), 4u * 4410);
    // Shorter than the buffer even with the fade included, which shows that the stop really cut
    // the sound.
    ASSERT_LT(file.size(), data.size());
    const size_t samples = file.size() / 2;
    // The step limit in the loop comes to 16384 * 16 / 2210 + 2 = 120. A raised cosine over 220
    // frames is steepest in its middle, at about pi / 2 * 16384 / 220 = 117, while a hard cut
    // would step by up to 16384.
    for (uint32_t c = 0; c < 2; ++c) {
        EXPECT_GT(Sample16(file, samples - 2 + c), -0x4000 / 100) << c; // it ends near 0
        // No step anywhere larger than a 5 ms raised cosine's steepest over the full level.
        for (size_t i = 2 + c; i < samples; i += 2)
            ASSERT_LE(std::abs(Sample16(file, i) - Sample16(file, i - 2)), 0x4000 * 16 / 2210 + 2)
                << i;
    }
}

TEST_F(AudioTest, AlsaEightBitSoundFadesFromAndToItsMidpoint) {
    const TestFolder folder("ovix-alsa");
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder / "out.raw";
    SetAudioDevice("file:'" + path + "',raw");
    WaveDevice* d = nullptr;
    ASSERT_EQ(WaveOutOpen(&d, Format(1, 8, 22050), &target), kWaveOk);
    // Zero bytes, as a silent buffer holds them: unsigned 8-bit, so the bottom of the range.
    std::vector<uint8_t> data(2205);
    WaveHeader h;
    h.data = data.data(), h.length = static_cast<uint32_t>(data.size());
    ASSERT_EQ(WaveOutPrepareHeader(d, &h), kWaveOk);
    ASSERT_EQ(WaveOutWrite(d, &h), kWaveOk);
    ASSERT_TRUE(WaitFor([&] { return target.posts.load() == 1; }));
    EXPECT_EQ(WaveOutClose(d), kWaveOk);

    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    // 5 ms at 22050 Hz are 110 frames of one byte, so the file holds 2205 + 110 = 2315 bytes.
    ASSERT_EQ(file.size(), data.size() + 110); // and the close's 5 ms fade back
    // The fade starts at the midpoint 0x80; 0x7F allows its first sample to be one step down
    // already.
    EXPECT_GE(file.front(), 0x7F);
    EXPECT_EQ(file[110], 0x00);
    EXPECT_EQ(file[data.size() - 1], 0x00);
    EXPECT_GE(file.back(), 0x7F);
    // The bytes are promoted to int, so the differences can be negative. A 5 ms raised cosine over
    // 128 levels moves less than 2 a sample; a jump between 0x80 and 0 would be 128.
    for (size_t i = 1; i < file.size(); ++i)
        ASSERT_LE(std::abs(file[i] - file[i - 1]), 4) << i;
}

TEST_F(AudioTest, AlsaPcmIsOpenedInTheSampleFormatOfEachOutputFormat) {
    const TestFolder folder("ovix-alsa");
    ASSERT_FALSE(folder.Path().empty());
    // The / binds tighter than the +, so the path is joined before the quotes go round it.
    SetAudioDevice("file:'" + folder / "out.raw" + "',raw");
    // 8-bit PCM is unsigned, 16-bit signed little-endian: the file PCM records raw bytes
    // either way, so only the parameters tell a wrong declaration.
    const struct {
        uint16_t channels, bits;
        uint32_t rate;
        // The expected answer of WaveOutPcmParams: ALSA's format name, the channels and the rate.
        const char* params;
    } cases[] = {
        {1, 8, 22050, "U8 1 22050"},
        {2, 8, 44100, "U8 2 44100"},
        {1, 16, 11025, "S16_LE 1 11025"},
        {2, 16, 48000, "S16_LE 2 48000"},
    };
    for (const auto& c : cases) {
        const WaveFormat f = Format(c.channels, c.bits, c.rate);
        EXPECT_EQ(WaveOutQuery(f), kWaveOk) << c.params;
        WaveDevice* d = nullptr;
        ASSERT_EQ(WaveOutOpen(&d, f, &target), kWaveOk) << c.params;
        EXPECT_EQ(WaveOutPcmParams(d), c.params);
        EXPECT_EQ(WaveOutClose(d), kWaveOk);
    }
    SetAudioDevice("null");
    WaveDevice* d = nullptr;
    ASSERT_EQ(WaveOutOpen(&d, Format(1, 8, 22050), &target), kWaveOk);
    EXPECT_EQ(WaveOutPcmParams(d), "");
    EXPECT_EQ(WaveOutClose(d), kWaveOk);
}

TEST_F(AudioTest, NullDevicePlaysBuffersAndPostsEachOnce) {
    SetAudioDevice("null");
    std::atomic<int> handled{0};
    // The callback runs once for each of the three messages and returns 1 at the third, which is
    // the one that Ended must count.
    HeadlessWaveTarget headless({nullptr, [&] { return ++handled == 3 ? 1 : 0; }, nullptr});
    WaveDevice* d = nullptr;
    ASSERT_EQ(WaveOutOpen(&d, Format(1, 8, 22050), &headless), kWaveOk);
    std::vector<uint8_t> data(220); // 10 ms
    WaveHeader h[3];
    for (WaveHeader& x : h) {
        x.data = data.data(), x.length = 220;
        ASSERT_EQ(WaveOutPrepareHeader(d, &x), kWaveOk);
        ASSERT_EQ(WaveOutWrite(d, &x), kWaveOk);
    }
    ASSERT_TRUE(WaitFor([&] { return headless.Handled() == 3; }));
    EXPECT_EQ(headless.Ended(), 1u);
    // Closed while headless still exists, since the device holds it as its target.
    EXPECT_EQ(WaveOutClose(d), kWaveOk);
}

TEST_F(AudioTest, HeadlessTargetSkipsALateMessageAboutAHeaderQueuedAgain) {
    std::atomic<int> steps{0};
    // The comma counts the step, then returns 0, so no message here reports an end.
    HeadlessWaveTarget headless({nullptr, [&] { return ++steps, 0; }, nullptr});
    WaveHeader played, requeued;
    // The flags are set by hand: no device is opened, and the messages are posted straight to the
    // target.
    played.flags = kWaveHeaderDone | kWaveHeaderPrepared;
    requeued.flags = kWaveHeaderPrepared | kWaveHeaderInQueue; // the next song queued it again
    headless.PostWaveDone(&requeued);
    headless.PostWaveDone(&played);
    headless.PostWaveDone(nullptr); // a failed open's one message carries no header
    // The counts are read only once the posted messages have been worked off.
    headless.WaitIdle();
    // All three messages count as handled, but the requeued header, which lacks the done flag,
    // runs no step: the two steps come from the played header and the null one.
    EXPECT_EQ(headless.Handled(), 3u);
    EXPECT_EQ(steps.load(), 2);
}

} // namespace
