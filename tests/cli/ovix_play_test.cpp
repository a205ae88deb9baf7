// ovix-play as a whole program: capture output, refused files, --info, interrupts, the device
// check and the exit statuses.
#include "cli/options.h"
#include "cli/player.h"
#include "engine/chip.h"
#include "engine/session.h"
#include "platform/audio/test_device.h"
#include "players/songframe.h"
#include "players/vtx_exchange.h"
#include "tests/cli/child_process.h"
#include "tests/cli/wav_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

const std::string kDemoPsg = std::string(OVIX_SOURCE_DIR) + "/assets/demo.psg";
const std::string kDemoAzx = std::string(OVIX_SOURCE_DIR) + "/assets/demo.azx";
const std::string kDemoVtx = std::string(OVIX_SOURCE_DIR) + "/assets/demo.vtx";

// The demo tune's PSG form holds 2314 frames; a frame at 44100 Hz is 883 samples.
constexpr uint32_t kDemoFrames = 2314;

TEST(OvixPlayCapture, WavIsTheSameEveryRunAndItsHeaderMatchesTheFile) {
    ScratchDir dir;
    const ChildResult a = RunOvixPlay({"-q", "--wav", dir.File("a.wav"), kDemoPsg});
    const ChildResult b = RunOvixPlay({"-q", "-o", dir.File("b.wav"), kDemoPsg});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    const std::vector<uint8_t> wa = ReadBytes(dir.File("a.wav"));
    EXPECT_EQ(wa, ReadBytes(dir.File("b.wav")));
    const WavInfo w = ParseWav(wa);
    ASSERT_TRUE(w.valid);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_EQ(w.datasize, kDemoFrames * 883 * 4);
}

TEST(OvixPlayCapture, FormatAndRateReachTheFile) {
    ScratchDir dir;
    const ChildResult r = RunOvixPlay(
        {"-q", "--format", "8bit/mono", "--rate", "22050", "--wav", dir.File("a.wav"), kDemoPsg});
    ASSERT_EQ(r.status, 0) << r.err;
    const WavInfo w = ParseWav(ReadBytes(dir.File("a.wav")));
    ASSERT_TRUE(w.valid);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bits, 8);
    EXPECT_EQ(w.rate, 22050u);
    EXPECT_EQ(w.datasize, kDemoFrames * 442);
}

// Samples of one side of a 16-bit stereo file (0 left, 1 right).
std::vector<int16_t> Side(const std::vector<uint8_t>& wav, int side) {
    std::vector<int16_t> s;
    for (size_t at = 44 + 2 * static_cast<size_t>(side); at + 1 < wav.size(); at += 4)
        s.push_back(static_cast<int16_t>(Le16(wav, at)));
    return s;
}

bool Silent(const std::vector<int16_t>& samples) {
    for (int16_t v : samples)
        if (v != -32768) return false; // 16-bit silence is the lowest level
    return !samples.empty();
}

TEST(OvixPlayCapture, PanAndMuteReachTheChannelMaskFromTheStart) {
    ScratchDir dir;
    ASSERT_EQ(RunOvixPlay({"-q", "--pan", "lll", "--wav", dir.File("l.wav"), kDemoPsg}).status, 0);
    ASSERT_EQ(RunOvixPlay({"-q", "--mute", "abc", "--wav", dir.File("m.wav"), kDemoPsg}).status, 0);
    const std::vector<uint8_t> left = ReadBytes(dir.File("l.wav"));
    EXPECT_FALSE(Silent(Side(left, 0)));
    EXPECT_TRUE(Silent(Side(left, 1)));
    const std::vector<uint8_t> muted = ReadBytes(dir.File("m.wav"));
    EXPECT_TRUE(Silent(Side(muted, 0)));
    EXPECT_TRUE(Silent(Side(muted, 1)));
}

TEST(OvixPlayCapture, VolumeActsOnTheDeviceNotOnTheFile) {
    ScratchDir dir;
    ASSERT_EQ(RunOvixPlay({"-q", "--wav", dir.File("a.wav"), kDemoPsg}).status, 0);
    ASSERT_EQ(RunOvixPlay({"-q", "--volume", "0", "--wav", dir.File("b.wav"), kDemoPsg}).status, 0);
    EXPECT_EQ(ReadBytes(dir.File("a.wav")), ReadBytes(dir.File("b.wav")));
}

TEST(OvixPlayCapture, RefusedFilesAreSkippedWithThePlayMessagesAndTheNextPlays) {
    ScratchDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("song.wav"), "RIFF"));
    const ChildResult r = RunOvixPlay({"-q", "--wav", dir.File("out.wav"), dir.File("song.wav"),
                                       dir.File("missing.psg"), dir.Path() + "/x.psg", kDemoPsg});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Ovix: Please, enter the supported file's filename.\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Ovix: Can't open the file.\n"), std::string::npos) << r.err;
    const WavInfo w = ParseWav(ReadBytes(dir.File("out.wav")));
    ASSERT_TRUE(w.valid);
    EXPECT_EQ(w.datasize, kDemoFrames * 883 * 4); // the demo alone
}

TEST(OvixPlayCapture, AWavPathThatIsOneOfTheSongsIsRefusedAndTheSongKept) {
    ScratchDir dir;
    const std::vector<uint8_t> song = ReadBytes(kDemoPsg);
    ASSERT_TRUE(WriteBytes(dir.File("a.psg"), std::string(song.begin(), song.end())));
    const ChildResult r = RunOvixPlay({"-q", "--wav", dir.File("a.psg"), dir.File("a.psg")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("would overwrite"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(dir.File("a.psg")), song);
}

TEST(OvixPlayCapture, AWavFileThatCannotBeCreatedExitsWithOne) {
    ScratchDir dir;
    const ChildResult r = RunOvixPlay({"-q", "--wav", dir.File("no/such/folder.wav"), kDemoPsg});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("folder.wav"), std::string::npos) << r.err;
}

TEST(OvixPlayCapture, AFolderNamedLikeASongIsRefusedAsUnopenable) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.File("folder.psg"));
    const ChildResult r = RunOvixPlay({"-q", "--wav", dir.File("o.wav"), dir.File("folder.psg")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Ovix: Can't open the file.\n");
}

TEST(OvixPlayCapture, RejectedSongContentExitsWithOne) {
    ScratchDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("bad.psg"), "not a psg file at all"));
    const ChildResult r = RunOvixPlay({"-q", "--wav", dir.File("o.wav"), dir.File("bad.psg")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "don't think it's PSG file, aborting\n");
}

TEST(OvixPlayCapture, InterruptStopsCleanlyAndLeavesAValidWav) {
    ScratchDir dir;
    // A list long enough that the capture is still running when the signal comes.
    std::string list;
    for (int i = 0; i < 200; ++i)
        list += kDemoPsg + "\n";
    ASSERT_TRUE(WriteBytes(dir.File("long.pl"), list));
    const std::string wav = dir.File("out.wav");
    const pid_t pid = SpawnOvixPlay({"-q", "--speed", "0.1", "--wav", wav, dir.File("long.pl")},
                                    dir.File("out"), dir.File("err"));
    ASSERT_GT(pid, 0);
    // Wait until the capture is under way (past its header and more); the file gets its name
    // only when the run ends.
    ASSERT_TRUE(WaitForOutput(pid, dir.Path(), 1u << 20));
    ASSERT_EQ(kill(pid, SIGINT), 0);
    EXPECT_EQ(WaitChild(pid), 130) << ReadText(dir.File("err"));
    const WavInfo w = ParseWav(ReadBytes(wav));
    EXPECT_TRUE(w.valid);
    // wchar counts every write of the process (a sanitizer's too), so only "under way" is sure.
    EXPECT_GT(w.datasize, 0u);
}

// The generator writes every register at the start of its frame in all three forms, so they
// render alike; the VTX player renders one empty frame more after the last.
TEST(OvixPlayCapture, TheThreeFormsOfTheDemoTuneSoundAlike) {
    ScratchDir dir;
    for (const char* kind : {"psg", "azx", "vtx"}) {
        const std::string song = std::string(OVIX_SOURCE_DIR) + "/assets/demo." + kind;
        ASSERT_EQ(RunOvixPlay({"-q", "--wav", dir.File(std::string(kind) + ".wav"), song}).status,
                  0)
            << kind;
    }
    const std::vector<uint8_t> psg = ReadBytes(dir.File("psg.wav"));
    const std::vector<uint8_t> vtx = ReadBytes(dir.File("vtx.wav"));
    EXPECT_EQ(ReadBytes(dir.File("azx.wav")), psg);
    ASSERT_EQ(vtx.size(), psg.size() + 883 * 4);
    EXPECT_TRUE(std::equal(psg.begin() + 44, psg.end(), vtx.begin() + 44));
}

// A VTX song clears a stop that came while it awaited tarnok; Ctrl-C then still ends it. At
// speed 0 the song would hold its first frame until the bound of 500 frames (10 s).
TEST(OvixPlayInterrupt, CtrlCWhileAVtxSongAwaitsTarnokStillEndsIt) {
    std::atomic<int> interrupted{0};
    vtxexchangehooks.program = "/bin/true"; // starts, and never writes the output
    vtxexchangehooks.pollms = 1;
    vtxexchangehooks.onpoll = [&](int poll, const std::string&) {
        if (poll != 1) return;
        interrupted = 1;
        while (session.stopflag.load() == 0) // the stop has been asked for
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    songframehooks.limit = 500;
    songframehooks.count = 0;
    PlayOptions options;
    options.m_speed = 0;
    options.device = "null";
    options.quiet = true;
    EXPECT_EQ(RunPlayer(options, {kDemoVtx}, interrupted), kExitInterrupted);
    EXPECT_LT(songframehooks.count, 500u);
    songframehooks = SongFrameHooks{};
    vtxexchangehooks = VtxExchangeHooks{};
}

TEST(OvixPlayInfo, WithoutAFileItIsTheBundledDemoTune) {
    const ChildResult r = RunOvixPlay({"--info"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Title: Lantern Road\nFrom: Ovix demo tune\nAuthor: The Ovix developers\n"
                     "Tracker: tools/demotune\nYear: 2025\nDuration: 0:46\n"
                     "Comments: Composed for Ovix: melody, arpeggio and drums, envelope bass.\n\n");
}

TEST(OvixPlayInfo, PrintsTheInfoBoxTextOfEachFile) {
    const ChildResult r = RunOvixPlay({"--info", kDemoAzx, kDemoPsg});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Title: Lantern Road\nFrom: Ovix demo tune\nAuthor: The Ovix developers\n"
                     "Tracker: \nYear: 2025\nDuration: \n"
                     "Comments: Composed for Ovix: melody, arpeggio and drums, envelope bass.\n\n"
                     "Title: \nFrom: \nAuthor: \nTracker: \nYear: 0\nDuration: \nComments: \n\n");
    EXPECT_EQ(r.err, "");
}

// The header is all --info needs: no tarnok exchange (and its first poll a second later).
TEST(OvixPlayInfo, AVtxSongIsUnpackedInProcessWithoutAnExchange) {
    testing::internal::CaptureStdout();
    const int status = RunInfo(PlayOptions{}, {kDemoVtx});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, kExitOk);
    EXPECT_NE(out.find("\nDuration: 0:46\n"), std::string::npos) << out;
    EXPECT_EQ(vtxexchangehooks.lastfolder, "") << "a temporary folder was made for tarnok";
    EXPECT_FALSE(vtxexchangehooks.skip) << "the exchange stays on for playing";
}

TEST(OvixPlayInfo, APlaylistGivesTheTextOfEverySongItLists) {
    ScratchDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("list.pls"), kDemoAzx + "\r\n" + kDemoPsg + "\r\n"));
    const ChildResult r = RunOvixPlay({"--info", dir.File("list.pls")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Title: Lantern Road\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n\nTitle: \nFrom: \n"), std::string::npos) << r.out;
}

TEST(OvixPlayInfo, ARefusedFileGetsItsMessageAndStatusOne) {
    const ChildResult r = RunOvixPlay({"--info", "tune.mod", kDemoPsg});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Ovix: Please, enter the supported file's filename.\n");
    EXPECT_NE(r.out.find("Year: 0"), std::string::npos);
}

TEST(OvixPlayDevice, WithoutASoundDeviceItNamesTheWayOut) {
    const ChildResult r = RunOvixPlay({"--device", "ovix-no-such-device", kDemoPsg});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no sound device"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--wav"), std::string::npos);
    EXPECT_NE(r.err.find("--device null"), std::string::npos);
}

// scripts/run.sh relies on this order: it asks with a name that is refused anyway.
TEST(OvixPlayDevice, TheDeviceIsCheckedBeforeAnyFile) {
    const ChildResult r = RunOvixPlay({"-q", "--device", "ovix-no-such-device", "/dev/null"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no sound device"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Ovix: "), std::string::npos) << r.err;
}

TEST(OvixPlayDevice, AShortSongPlaysToItsEndOnTheNullDevice) {
    ScratchDir dir;
    // 80 frames (1.6 s, more than two packets) of a tone on channel A.
    std::string psg = std::string("PSG\x1a", 4) + std::string(12, '\0');
    psg += std::string("\xff\x00\xfc\x07\x3e\x08\x0f", 7);
    for (int i = 0; i < 79; ++i)
        psg += '\xff';
    ASSERT_TRUE(WriteBytes(dir.File("short.psg"), psg));
    const ChildResult r = RunOvixPlay({"-q", "--device", "null", dir.File("short.psg")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// Live play from --start: the device hears exactly the capture's slice (the frames before the
// start rendered silently, the chip's state and the smoothing carried), after the device's
// silent fillers at most, and nothing of the song before the start.
TEST(OvixPlayDevice, LivePlayFromStartPlaysExactlyTheSliceOnTheTestDevice) {
    ScratchDir dir;
    const struct {
        const char* song;
        uint64_t start, length; // frames; a length of whole 32-frame packets
    } cases[] = {{"psg", 1500, 160}, {"vtx", 2000, 96}};
    for (const auto& c : cases) {
        const std::string song = std::string(OVIX_SOURCE_DIR) + "/assets/demo." + c.song;
        const ChildResult r =
            RunOvixPlay({"-q", "--format", "8bit/mono", "--rate", "8000", "--start",
                         std::to_string(c.start) + "f", "--length", std::to_string(c.length) + "f",
                         "--wav", dir.File("slice.wav"), song});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<uint8_t> wav = ReadBytes(dir.File("slice.wav"));
        const std::vector<uint8_t> slice(wav.begin() + 44, wav.end());
        ASSERT_EQ(slice.size(), c.length * 161);

        PlayOptions options;
        options.device = "test";
        options.quiet = true;
        options.format = 3; // 8bit/mono
        ASSERT_STREQ(kOutputFormats[options.format].name, "8bit/mono");
        options.rate = 8000;
        options.startframe = c.start;
        options.lengthframes = c.length;
        ResetTestDevice();
        ResetNoiseSeed(); // as the program starts: the capture ran in a fresh process
        std::atomic<int> interrupted{0};
        std::atomic<bool> done{false};
        std::atomic<uint64_t> begun{0}; // frames the song has begun to render
        songframehooks.observer = [&](const FrameEventQueue&) { ++begun; };
        int status = -1;
        std::thread player([&] {
            status = RunPlayer(options, {song}, interrupted);
            done = true;
        });
        // The device has no clock of its own; a real one, slower than the render, plays buffer
        // k while the render fills the next packet, k + 1 (frames start + 32(k + 1) on) into
        // the buffer queued behind it. So buffer k is played only once a frame past packet k + 1
        // has begun, or the render has stood at its end a while (waiting for the device), or
        // the song is winding down.
        std::vector<uint8_t> played;
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        uint64_t k = 0, last = 0;
        auto since = Clock::now();
        while (!done.load() && Clock::now() < deadline) {
            const uint64_t n = begun.load();
            if (n != last) last = n, since = Clock::now();
            const uint64_t need = c.start + 32 * (k + 2);
            const bool ready =
                n > need || (n == need && Clock::now() - since > std::chrono::milliseconds(200));
            if ((ready || session.stopflag.load() != 0) && FinishTestBuffer() == 1) ++k;
            const std::vector<uint8_t> more = TakeTestDevicePlayed();
            played.insert(played.end(), more.begin(), more.end());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!done.load()) interrupted = 1;
        player.join();
        songframehooks = SongFrameHooks{};
        EXPECT_EQ(status, kExitOk) << c.song;
        const auto at = std::search(played.begin(), played.end(), slice.begin(), slice.end());
        ASSERT_NE(at, played.end())
            << c.song << ": the slice was not played (" << played.size() << " bytes)";
        EXPECT_TRUE(std::all_of(played.begin(), at, [](uint8_t b) { return b == 0; }))
            << c.song << ": the device heard the song before its start";
        ResetTestDevice();
    }
}

// Through the program on the null device: --start plays from there (with --loop, in the
// looped song), and a start past the end names the song's length, as in capture mode.
TEST(OvixPlayDevice, LivePlayFromStartOnTheNullDevice) {
    const ChildResult r =
        RunOvixPlay({"-q", "--device", "null", "--start", "0:45.5", "--length", "0.5", kDemoVtx});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const ChildResult looped = RunOvixPlay(
        {"-q", "--device", "null", "--loop", "2", "--start", "1:32", kDemoPsg}); // of 1:32.56
    EXPECT_EQ(looped.status, 0) << looped.err;
    const ChildResult past =
        RunOvixPlay({"-q", "--device", "null", "--start", "1:32", kDemoPsg, kDemoAzx});
    EXPECT_EQ(past.status, 1);
    EXPECT_NE(past.err.find("--start 1:32.000 is past the end of the song (0:46.280)"),
              std::string::npos)
        << past.err;
}

TEST(OvixPlayDevice, InterruptWhilePlayingWindsTheOutputDown) {
    ScratchDir dir;
    const pid_t pid =
        SpawnOvixPlay({"-q", "--device", "null", kDemoPsg}, dir.File("out"), dir.File("err"));
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(800)); // let the output start
    ASSERT_EQ(kill(pid, SIGINT), 0);
    EXPECT_EQ(WaitChild(pid), 130) << ReadText(dir.File("err"));
}

// How often the main thread of a process (its thread id is the process id) has gone to sleep.
uint64_t MainThreadSleeps(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key)
        if (key == "voluntary_ctxt_switches:") {
            uint64_t n = 0;
            in >> n;
            return n;
        }
    return 0;
}

// With no status line the main thread sleeps until the song ends or a stop signal comes; the
// signal alone wakes it (it used to look 20 times a second).
TEST(OvixPlayDevice, QuietPlayKeepsTheMainThreadAsleepUntilCtrlC) {
    ScratchDir dir;
    const pid_t pid =
        SpawnOvixPlay({"-q", "--device", "null", kDemoPsg}, dir.File("out"), dir.File("err"));
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(800)); // past the start-up
    const uint64_t before = MainThreadSleeps(pid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const uint64_t after = MainThreadSleeps(pid);
    ASSERT_EQ(kill(pid, SIGINT), 0);
    EXPECT_EQ(WaitChild(pid), 130) << ReadText(dir.File("err"));
    EXPECT_GT(before, 0u); // the status was read
    EXPECT_LE(after - before, 1u);
}

TEST(OvixPlayBoxes, OnlyTheVtxUnpackingNoticesLeaveTheExitStatusAlone) {
    EXPECT_TRUE(
        IsPlaybackNotice("couldn't start tarnok.exe, make sure it's in the path!\nerror: 2"));
    EXPECT_TRUE(IsPlaybackNotice("Couldn't open the uncompressed file"));
    for (const char* failure :
         {"don't think it's PSG file, aborting", "not a valid .vtx file, aborting",
          "invalid length", "couldn't open wave device", "Can't open the file.", ""})
        EXPECT_FALSE(IsPlaybackNotice(failure)) << failure;
}

TEST(OvixPlayCommandLine, UsageErrorsExitWithTwo) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--rate", "7999", kDemoPsg},
          {"--bogus"},
          {"--pan", "lrx"},
          {"--speed", "0", "--wav", "x.wav", kDemoPsg},
          {"--volume"}}) {
        const ChildResult r = RunOvixPlay(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err.find("ovix-play --help"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(OvixPlayCommandLine, HelpIsTheUsageTextAndVersionTheProgramsVersion) {
    const ChildResult help = RunOvixPlay({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, kUsageText);
    const ChildResult version = RunOvixPlay({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "ovix-play 2.100\n");
}

} // namespace
