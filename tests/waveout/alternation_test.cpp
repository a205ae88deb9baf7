// The two buffers taking turns, stepped on the test device's clock.
#include "waveout_fixture.h"

#include "platform/audio/headless_target.h"

#include <future>

namespace {

TEST_F(WaveOutTest, AlternationPlaysEveryPacketInOrder) {
    const std::vector<uint8_t> expected = Packets(1, 4);
    OpenSmall();
    EXPECT_EQ(session.orderflag.load(), 1);
    StartPlayer();
    // Packet 1 returns at once, packet 2 waits for the buffer-done step.
    ExpectBlockedAfter(2 * kPacket - 1);
    EXPECT_EQ(session.startedflag.load(), 1);
    EXPECT_EQ(session.readyflag.load(), 1);
    EXPECT_EQ(session.orderflag.load(), 1);
    EXPECT_EQ(Queue(), (std::vector<WaveHeader*>{H(0), H(1)}));

    for (int k = 1; k <= 4; ++k) {
        ASSERT_EQ(FinishTestBuffer(), 1);
        ASSERT_EQ(target.posts.load(), k);
        EXPECT_EQ(BufferDone(), 0);
        // The buffer that just finished is queued again behind the playing one.
        const int finished = (k - 1) % 2;
        EXPECT_EQ(Queue(), (std::vector<WaveHeader*>{H(1 - finished), H(finished)})) << k;
        EXPECT_EQ(session.orderflag.load(), k % 2 == 1 ? 0 : 1) << k;
        ExpectBlockedAfter((k + 2) * kPacket - 1);
    }
    EXPECT_EQ(TakeTestDevicePlayed(), expected);

    // A stop releases the waiting player at once (1 ms polls; the bound is generous for loaded
    // sanitizer runs) and closes at the next message.
    const auto stop = std::chrono::steady_clock::now();
    session.stopflag = 1;
    auto joined = std::async(std::launch::async, [&] { player.join(); });
    ASSERT_EQ(joined.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::milliseconds(200));
    ASSERT_EQ(FinishTestBuffer(), 1);
    EXPECT_EQ(BufferDone(), 1);
    EXPECT_FALSE(GetTestDeviceState().open);
    EXPECT_EQ(session.startedflag.load(), 0);
    EXPECT_EQ(session.orderflag.load(), 1);
    EXPECT_EQ(session.framesleft.load(), kPacket);
    const int posts = target.posts.load();
    EXPECT_EQ(posts, 5 + 2); // the reset gave the two queued buffers back
    for (int i = 5; i < posts; ++i)
        EXPECT_EQ(BufferDone(), 0);
}

// With the default of 32 frames a packet: the 32nd call completes the first packet and returns
// at once, the 64th waits until the buffer-done step has inverted orderflag.
TEST_F(WaveOutTest, ThirtySecondCallReturnsAtOnceAndTheSixtyFourthWaits) {
    Configure(0, 0, 22050, 32);
    OpenWaveOutput();
    StartPlayer();
    ExpectBlockedAfter(63);
    EXPECT_EQ(session.startedflag.load(), 1);
    EXPECT_EQ(session.orderflag.load(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(rendered.load(), 63); // still waiting
    ASSERT_EQ(FinishTestBuffer(), 1);
    EXPECT_EQ(BufferDone(), 0);
    EXPECT_EQ(session.orderflag.load(), 0);
    ExpectBlockedAfter(95); // the 64th returned; the 96th waits in its turn
}

class LateFirstPacketTest : public WaveOutTest, public ::testing::WithParamInterface<int> {};

TEST_P(LateFirstPacketTest, TwoBuffersStayInFlightAndNothingPlayingIsWritten) {
    const int early = GetParam(); // silent buffers finished before the first packet
    const std::vector<uint8_t> expected = Packets(1, 3);
    OpenSmall();
    for (int i = 0; i < early; ++i) {
        ASSERT_EQ(FinishTestBuffer(), 1);
        EXPECT_EQ(BufferDone(), 0);
        EXPECT_EQ(session.startedflag.load(), 0);
        EXPECT_EQ(session.orderflag.load(), 1);
        EXPECT_EQ(session.readyflag.load(), 0);
        EXPECT_EQ(Queue().size(), 2u); // a silent filler took the buffer's place
    }
    StartPlayer();
    // The first packet is complete, but buffer 1 may still be playing: the call waits.
    ExpectBlockedAfter(kPacket - 1);
    EXPECT_EQ(session.startedflag.load(), 0);

    // The next message brings both buffers back in turn behind a filler.
    ASSERT_EQ(FinishTestBuffer(), 1);
    EXPECT_EQ(BufferDone(), 0);
    std::vector<WaveHeader*> q = Queue();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_NE(q[0], H(0));
    EXPECT_NE(q[0], H(1));
    EXPECT_EQ(q[1], H(0));
    EXPECT_EQ(q[2], H(1));
    ExpectBlockedAfter(2 * kPacket - 1); // packet 2 went into buffer 1, behind buffer 0
    EXPECT_EQ(session.startedflag.load(), 1);

    ASSERT_EQ(FinishTestBuffer(), 1); // the filler: skipped
    EXPECT_EQ(BufferDone(), 0);
    EXPECT_EQ(Queue(), (std::vector<WaveHeader*>{H(0), H(1)}));
    for (int k = 1; k <= 3; ++k) {
        ASSERT_EQ(FinishTestBuffer(), 1);
        EXPECT_EQ(BufferDone(), 0);
        ExpectBlockedAfter((k + 2) * kPacket - 1);
    }
    std::vector<uint8_t> played = TakeTestDevicePlayed();
    const size_t silent = static_cast<size_t>(early + 2) * session.buffersize.load();
    ASSERT_GE(played.size(), silent);
    EXPECT_TRUE(std::all_of(played.begin(), played.begin() + static_cast<ptrdiff_t>(silent),
                            [](uint8_t b) { return b == 0; }));
    played.erase(played.begin(), played.begin() + static_cast<ptrdiff_t>(silent));
    EXPECT_EQ(played, expected);
}

INSTANTIATE_TEST_SUITE_P(Early, LateFirstPacketTest, ::testing::Values(1, 2));

TEST_F(WaveOutTest, HeadlessTargetRunsASongToItsEndHandshake) {
    std::atomic<int> applied{0}, ended{0};
    HeadlessWaveTarget headless(
        {[&] { ++applied; }, [] { return BufferDone(); }, [&] { ++ended; }});
    const std::vector<uint8_t> song = Packets(1, 4);
    session.callbackwindow = &headless;
    OpenSmall();
    std::atomic<bool> done{false};
    player = std::thread([&] { // the song loader: 5 packets, then the end handshake
        for (int f = 0; f < 5 * kPacket && session.stopflag.load() == 0; ++f) {
            ScriptFrame(f);
            RenderFrame();
            ++rendered;
        }
        session.stopflag = 1;
        WaitWaveOutputEnd();
        session.stopflag = 0;
        done = true;
    });
    // One buffer at a time, each handled before the next: from the third buffer on, the
    // buffer-done step has waited for the packet that the next buffer holds.
    ExpectBlockedAfter(2 * kPacket - 1);
    ASSERT_TRUE(WaitFor([&] {
        FinishTestBuffer();
        headless.WaitIdle();
        return done.load();
    }));
    player.join();
    headless.WaitIdle();
    EXPECT_EQ(ended.load(), 1);
    EXPECT_EQ(applied.load(), static_cast<int>(headless.Handled()));
    EXPECT_EQ(headless.Ended(), 1u);
    const std::vector<uint8_t> played = TakeTestDevicePlayed();
    ASSERT_GE(played.size(), song.size());
    EXPECT_TRUE(std::equal(song.begin(), song.end(), played.begin()));
    session.callbackwindow = &target;
}

} // namespace

namespace {

// A message handled after the next song has opened (a failed open's, or a closing device's
// whose header was not queued again) is not the first silent buffer's: the song starts as if
// it had never come. Before the fix it was taken for buffer 0 coming back early, and the
// restart then queued buffer 1 while it played: "couldn't write the buffer 33!".
TEST_F(WaveOutTest, LateMessageOfAFailedSongDoesNotDisturbTheNextOne) {
    SetTestDeviceFailures({0, kWaveBadDevice, 0, 0, 0});
    OpenSmall(); // song 1: the open fails and posts its one message
    ASSERT_EQ(target.posts.load(), 1);
    WaitWaveOutputEnd(); // its loader winds down before the message is handled
    session.stopflag = 0;
    SetTestDeviceFailures({});
    boxes.Clear();

    // Song 2.
    OpenSmall();
    EXPECT_EQ(BufferDone(), 0); // song 1's message, handled only now
    EXPECT_EQ(Queue(), (std::vector<WaveHeader*>{H(0), H(1)}));
    StartPlayer();
    ExpectBlockedAfter(2 * kPacket - 1); // the first packet was in time: no late start
    for (int k = 1; k <= 3; ++k) {
        ASSERT_EQ(FinishTestBuffer(), 1);
        EXPECT_EQ(BufferDone(), 0);
        ExpectBlockedAfter((k + 2) * kPacket - 1);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A message while the buffer it should concern is still queued changes nothing, in every
// phase: no third filler while the first packet is late, no early write while running.
TEST_F(WaveOutTest, MessageWhoseBufferIsStillQueuedChangesNothing) {
    OpenSmall();
    ASSERT_EQ(FinishTestBuffer(), 1);
    EXPECT_EQ(BufferDone(), 0); // buffer 0 back before the first packet: a filler
    ASSERT_EQ(Queue().size(), 2u);
    EXPECT_EQ(BufferDone(), 0); // a stray one: two are in flight already
    EXPECT_EQ(Queue().size(), 2u);

    StartPlayer();
    ExpectBlockedAfter(kPacket - 1);
    ASSERT_EQ(FinishTestBuffer(), 1); // buffer 1 back: both restart behind the filler
    EXPECT_EQ(BufferDone(), 0);
    ExpectBlockedAfter(2 * kPacket - 1);
    const std::vector<WaveHeader*> running = Queue();
    ASSERT_EQ(running.size(), 3u);
    EXPECT_EQ(BufferDone(), 0); // stray: buffer 0 is still queued
    EXPECT_EQ(Queue(), running);
    EXPECT_EQ(session.orderflag.load(), 1);
    EXPECT_EQ(session.readyflag.load(), 1);
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace
