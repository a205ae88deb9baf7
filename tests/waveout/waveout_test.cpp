// Opening the output: sizes and format, the failure table, volume, the end handshake.
#include "waveout_fixture.h"

#include "engine/render_hq.h"

#include <algorithm>

namespace {

TEST_F(WaveOutTest, SixteenBitStereoHeadersDescribeOnePacket) {
    Configure(1, 1, 44100, 32);
    OpenWaveOutput();
    EXPECT_EQ(session.buffersize.load(), 113024);
    const std::vector<WaveHeader*> q = Queue();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0], H(0));
    EXPECT_EQ(q[1], H(1));
    EXPECT_EQ(H(0)->length, 113024u);
    EXPECT_EQ(H(0)->data, session.wavebuffer[0].load());
    EXPECT_EQ(H(1)->data, session.wavebuffer[1].load());
    EXPECT_EQ(session.Bufferpointer, session.wavebuffer[0].load());
    // The buffers are 2 * 113024 = 226048 bytes, zero-filled: the spare half is writable.
    EXPECT_EQ(session.wavebuffer[1].load()[226047], 0);
    const WaveFormat f = GetTestDeviceState().format;
    EXPECT_EQ(f.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(f.nBlockAlign, 4);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(LastWaveOutputFailure(), WaveOutputFailure::None);
}

// The silent start buffers are zero bytes in the default mode in every format; an hq song's
// 8-bit silence is the middle (0x80), so a late first packet does not start with a thump.
TEST_F(WaveOutTest, SilentStartBuffersHoldTheModesSilence) {
    struct Case {
        int32_t quality, bits16;
        uint8_t silent;
    };
    for (const Case c : {Case{kQualityDefault, 0, 0}, Case{kQualityDefault, 1, 0},
                         Case{kQualityHq, 0, 0x80}, Case{kQualityHq, 1, 0}}) {
        session.quality = c.quality;
        Configure(1, c.bits16, 22050, 4);
        OpenWaveOutput();
        const size_t bytes = 2 * static_cast<size_t>(session.buffersize.load());
        for (const auto& b : session.wavebuffer) {
            const uint8_t* data = b.load();
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(std::count(data, data + bytes, c.silent), static_cast<ptrdiff_t>(bytes))
                << c.quality << " " << c.bits16;
        }
        session.stopflag = 1;
        for (int i = 0; i < 8 && GetTestDeviceState().open; ++i)
            if (FinishTestBuffer() == 1) BufferDone();
        WaitWaveOutputEnd();
        session.stopflag = 0;
        FreeSession();
    }
    session.quality = kQualityDefault;
}

TEST_F(WaveOutTest, EightBitMonoFormatAt22050) {
    Configure(0, 0, 22050, 32);
    OpenWaveOutput();
    const WaveFormat f = GetTestDeviceState().format;
    EXPECT_EQ(f.wFormatTag, 1);
    EXPECT_EQ(f.nChannels, 1);
    EXPECT_EQ(f.nSamplesPerSec, 22050u);
    EXPECT_EQ(f.nAvgBytesPerSec, 22050u);
    EXPECT_EQ(f.nBlockAlign, 1);
    EXPECT_EQ(f.wBitsPerSample, 8);
    EXPECT_EQ(f.cbSize, 0);
    EXPECT_EQ(session.buffersize.load(), 442 * 32);
}

struct FailureCase {
    const char* name;
    TestDeviceFailures failures;
    std::vector<std::pair<std::string, BoxIcon>> boxes;
    WaveOutputFailure failure;
    bool deviceopen; // the device was open when the failure came
};

class OpenFailureTest : public WaveOutTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OpenFailureTest, ShowsItsBoxesEndsTheSongAndReleasesEverything) {
    const FailureCase& c = GetParam();
    SetTestDeviceFailures(c.failures);
    OpenSmall();
    const std::vector<MessageBoxRequest> shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), c.boxes.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].text, c.boxes[i].first);
        EXPECT_EQ(shown[i].icon, c.boxes[i].second);
        EXPECT_FALSE(shown[i].hascaption); // the system's default caption
        EXPECT_EQ(shown[i].owner, BoxOwner::None);
    }
    EXPECT_EQ(LastWaveOutputFailure(), c.failure);
    EXPECT_EQ(session.stopflag.load(), 1); // the player ends instead of rendering unheard
    EXPECT_EQ(GetTestDeviceState().open, c.deviceopen);

    // The player's frames return at once; the buffer-done step reports the end once.
    StartPlayer(10 * kPacket);
    player.join();
    FinishTestBuffer(); // a buffer that was queued before the failure plays out
    int ended = 0;
    for (int i = 0; i < target.posts.load(); ++i)
        ended += BufferDone();
    EXPECT_EQ(ended, 1);

    WaitWaveOutputEnd();
    EXPECT_FALSE(GetTestDeviceState().open);
    EXPECT_EQ(session.wavebuffer[0].load(), nullptr);
    EXPECT_EQ(session.startedflag.load(), 0);
}

const std::pair<std::string, BoxIcon> kWrite5{"couldn't write the buffer 5!", BoxIcon::Warning};

INSTANTIATE_TEST_SUITE_P(
    Table, OpenFailureTest,
    ::testing::Values(
        FailureCase{"Query",
                    {kWaveBadFormat, 0, 0, 0, 0},
                    {{"your device doesn't support it", BoxIcon::Warning}},
                    WaveOutputFailure::Format,
                    false},
        FailureCase{"Open",
                    {0, kWaveBadDevice, 0, 0, 0},
                    {{"couldn't open wave device", BoxIcon::Warning}},
                    WaveOutputFailure::Open,
                    false},
        FailureCase{"Prepare",
                    {0, 0, kWaveNoMemory, 0, 0},
                    {{"couldn't prepare header", BoxIcon::Warning}, {"7", BoxIcon::None}},
                    WaveOutputFailure::Prepare,
                    true},
        FailureCase{"FirstWrite", {0, 0, 0, 5, 1}, {kWrite5}, WaveOutputFailure::Write, true},
        FailureCase{"SecondWrite", {0, 0, 0, 5, 2}, {kWrite5}, WaveOutputFailure::Write, true}),
    [](const auto& p) { return std::string(p.param.name); });

// The loader's handshake may wind the output down before the failed open's message is
// handled: the end is reported all the same, once.
TEST_F(WaveOutTest, FailedOpenIsReportedOnceAfterTheHandshakeToo) {
    SetTestDeviceFailures({0, kWaveBadDevice, 0, 0, 0});
    OpenSmall();
    WaitWaveOutputEnd();
    ASSERT_EQ(target.posts.load(), 1);
    EXPECT_EQ(BufferDone(), 1);
    EXPECT_EQ(BufferDone(), 0);
    EXPECT_EQ(LastWaveOutputFailure(), WaveOutputFailure::Open);
}

TEST_F(WaveOutTest, FailedWriteInBufferDoneEndsTheSongAndClosesTheDevice) {
    SetTestDeviceFailures({0, 0, 0, 5, 3}); // the two at open succeed
    OpenSmall();
    StartPlayer();
    ExpectBlockedAfter(2 * kPacket - 1);
    ASSERT_EQ(FinishTestBuffer(), 1);
    EXPECT_EQ(BufferDone(), 1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"couldn't write the buffer 5!"});
    EXPECT_EQ(session.stopflag.load(), 1);
    EXPECT_FALSE(GetTestDeviceState().open);
    EXPECT_EQ(LastWaveOutputFailure(), WaveOutputFailure::Write);
    player.join(); // released by the stop
    for (int i = 1; i < target.posts.load(); ++i)
        EXPECT_EQ(BufferDone(), 0); // the messages of the reset
    WaitWaveOutputEnd();
}

// A running song whose device has gone quiet (no message comes, so the buffer-done step never
// closes it): the loader's handshake closes it itself after 2 s, and releases everything.
TEST_F(WaveOutTest, HandshakeClosesARunningDeviceThatSendsNoMoreMessages) {
    OpenSmall();
    StartPlayer();
    ExpectBlockedAfter(2 * kPacket - 1);
    session.stopflag = 1;
    player.join();
    const auto start = std::chrono::steady_clock::now();
    WaitWaveOutputEnd(); // the test device's clock stands still
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(1990));
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_FALSE(GetTestDeviceState().open);
    EXPECT_EQ(session.wavebuffer[0].load(), nullptr);
    EXPECT_EQ(session.startedflag.load(), 0);
    EXPECT_EQ(session.orderflag.load(), 1);
    for (int i = 0; i < target.posts.load(); ++i)
        EXPECT_EQ(BufferDone(), 0); // the messages of the close's reset
}

TEST_F(WaveOutTest, VolumeWordReachesTheOpenDeviceOnly) {
    EXPECT_EQ(SetWaveOutputVolume(0x80FF80FF), kWaveInvalidHandle);
    OpenSmall();
    EXPECT_EQ(GetTestDeviceState().volume, 0xFFFFFFFFu);
    EXPECT_EQ(SetWaveOutputVolume(0x80FF80FF), kWaveOk);
    EXPECT_EQ(GetTestDeviceState().volume, 0x80FF80FFu);
}

TEST_F(WaveOutTest, SongEndingBeforeItsFirstPacketIsReleasedByTheHandshake) {
    OpenSmall();
    ScriptFrame(0);
    RenderFrame(); // one frame of a two-frame packet
    session.stopflag = 1;
    WaitWaveOutputEnd(); // no message will ever close it
    EXPECT_FALSE(GetTestDeviceState().open);
    EXPECT_EQ(session.wavebuffer[0].load(), nullptr);
    for (int i = 0; i < target.posts.load(); ++i)
        EXPECT_EQ(BufferDone(), 0); // the messages of the close's reset
}

} // namespace
