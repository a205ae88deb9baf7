// PlayPlaylist: line ends, missing files, Stop, nested lists, playlistflag, one playback only.
#include "player_fixture.h"

#include "engine/capture.h"
#include "players/playlist.h"

#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class Playlist : public PlayerTest {
  protected:
    // Song i renders one frame with the single write (8, i).
    std::string Song(const std::string& name, uint8_t i) {
        return WriteFile(name, PsgFile({0xFF, 0x08, i}));
    }
    std::vector<uint8_t> SongsPlayed() const {
        std::vector<uint8_t> songs;
        for (const Frame& f : record_.frames)
            songs.push_back(f.empty() ? 0 : f[0].value);
        return songs;
    }
};

TEST_F(Playlist, CrLfAndLfListsPlayTheSameSongs) {
    const std::string a = Song("a.psg", 1), b = Song("b.psg", 2), c = Song("c.psg", 3);
    Play(WriteText("lf.pl", a + "\n" + b + "\n" + c + "\n"), 1.0, true);
    EXPECT_EQ(SongsPlayed(), (std::vector<uint8_t>{1, 2, 3}));
    // playlistflag is set during the first two songs and clear during the last.
    EXPECT_EQ(record_.playlistflags, (std::vector<int32_t>{1, 1, 0}));
    record_.frames.clear();
    Play(WriteText("crlf.pls", a + "\r\n" + b + "\r\n" + c), 1.0, true);
    EXPECT_EQ(SongsPlayed(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(record_.boxes.empty());
    EXPECT_EQ(playlistflag.load(), 0);
}

// A relative line is taken as written first (from the current folder); only when nothing is
// there, from the playlist's own folder. What is found nowhere is reported as written.
TEST_F(Playlist, RelativeLinesFallBackOnThePlaylistsFolder) {
    std::filesystem::create_directories(dir_ / "lists" / "sub");
    std::filesystem::create_directories(dir_ / "cwd");
    Song("lists/sub/a.psg", 1);
    Song("lists/b.psg", 2);
    Song("cwd/b.psg", 3);
    Song("lists/c.psg", 4);
    const std::string list =
        WriteText("lists/list.pl",
                  "sub/a.psg\nb.psg\nmissing.psg\n" + (dir_ / "lists" / "c.psg").string() + "\n\n");
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir_ / "cwd");
    Play(list, 1.0, true);
    std::filesystem::current_path(here);
    EXPECT_EQ(SongsPlayed(), (std::vector<uint8_t>{1, 3, 4}));
    ASSERT_EQ(record_.boxes.size(), 2u);
    EXPECT_EQ(record_.boxes[0].text, "missing.psg");
    EXPECT_EQ(record_.boxes[1].text, ""); // an empty line stays an empty name
}

TEST_F(Playlist, MissingSecondFileIsReportedAndTheListGoesOn) {
    const std::string missing = (dir_ / "missing.psg").string();
    Play(WriteText("list.pl", Song("a.psg", 1) + "\n" + missing + "\n" + Song("c.psg", 3) + "\n" +
                                  Song("d.psg", 4) + "\n"),
         1.0, true);
    EXPECT_EQ(SongsPlayed(), (std::vector<uint8_t>{1, 3, 4}));
    ASSERT_EQ(record_.boxes.size(), 1u);
    EXPECT_EQ(record_.boxes[0].text, missing);
    EXPECT_EQ(record_.boxes[0].caption, "Couldn't open the file");
    // The failed file does not clear the flag: the dialog stays in its playing look, so it
    // starts no second playback while the list still runs.
    EXPECT_EQ(record_.playlistflags, (std::vector<int32_t>{1, 1, 0}));
}

TEST_F(Playlist, StopInTheSecondSongEndsTheList) {
    const std::string a = Song("a.psg", 1), c = Song("c.psg", 3);
    const std::string b =
        WriteFile("b.psg", PsgFile({0xFF, 0x08, 2, 0xFF, 0x08, 2, 0xFF, 0x08, 2}));
    songframehooks.limit = 2; // the user's Stop, in the first frame of the second song
    Play(WriteText("list.pl", a + "\n" + b + "\n" + c + "\n"), 1.0, true);
    EXPECT_EQ(SongsPlayed(), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(session.stopflag.load(), 1);
    EXPECT_EQ(playlistflag.load(), 0);
}

TEST_F(Playlist, DialogStopClearingOnlyPlaylistFlagEndsTheListToo) {
    const std::string a = Song("a.psg", 1), b = Song("b.psg", 2), c = Song("c.psg", 3);
    auto record = songframehooks.observer;
    songframehooks.observer = [&](const FrameEventQueue& q) {
        record(q);
        playlistflag = 0; // as the dialog's Stop does, its stopflag lost to the song's end
    };
    Play(WriteText("list.pl", a + "\n" + b + "\n" + c + "\n"), 1.0, true);
    EXPECT_EQ(SongsPlayed(), (std::vector<uint8_t>{1}));
}

TEST_F(Playlist, NestedPlaylistLinePlaysNothing) {
    const std::string inner = WriteText("inner.pl", Song("x.psg", 9) + "\n");
    Play(WriteText("outer.pl", inner + "\n" + Song("b.psg", 2) + "\n"), 1.0, true);
    EXPECT_EQ(SongsPlayed(), (std::vector<uint8_t>{2}));
    EXPECT_TRUE(record_.boxes.empty());
}

TEST_F(Playlist, LineInCapitalsOpensTheFileOfThatName) {
    Song("SONG.PSG", 5);
    Song("song.psg", 6);
    Play(WriteText("list.pl", (dir_ / "SONG.PSG").string() + "\n"), 1.0, true);
    EXPECT_EQ(SongsPlayed(), (std::vector<uint8_t>{5}));
}

TEST_F(Playlist, EmptyLineIsReportedLikeAMissingFile) {
    Play(WriteText("list.pl", Song("a.psg", 1) + "\n\n" + Song("b.psg", 2)), 1.0, true);
    EXPECT_EQ(SongsPlayed(), (std::vector<uint8_t>{1, 2}));
    ASSERT_EQ(record_.boxes.size(), 1u);
    EXPECT_EQ(record_.boxes[0].text, "");
    EXPECT_EQ(record_.boxes[0].caption, "Couldn't open the file");
}

TEST_F(Playlist, TextEndsAtItsFirstNul) {
    const std::string a = Song("a.psg", 1), b = Song("b.psg", 2);
    Play(WriteText("list.pl", a + "\n" + std::string(1, '\0') + b + "\n"), 1.0, true);
    EXPECT_EQ(SongsPlayed(), (std::vector<uint8_t>{1}));
}

TEST_F(Playlist, MissingListShowsCouldntOpen) {
    Play((dir_ / "none.pl").string(), 1.0, true);
    ASSERT_EQ(record_.boxes.size(), 1u);
    EXPECT_EQ(record_.boxes[0].text, "Couldn't open the file");
    EXPECT_FALSE(record_.boxes[0].hascaption);
    EXPECT_EQ(playlistflag.load(), 0);
}

// A playback started while a list runs waits for the whole list: two never play at once
// (they share one session and one chip; TSan would see the overlap).
TEST_F(Playlist, SecondPlaybackWaitsUntilTheListHasEnded) {
    const std::string list =
        WriteText("list.pl", Song("a.psg", 1) + "\n" + (dir_ / "gone.psg").string() + "\n" +
                                 Song("b.psg", 2) + "\n");
    const std::string other = Song("other.psg", 7);
    std::thread second;
    auto record = songframehooks.observer;
    songframehooks.observer = [&](const FrameEventQueue& q) {
        record(q);
        EXPECT_TRUE(PlaybackRunning());
        if (!second.joinable()) second = std::thread([&] { PlaySong(other); });
    };
    MemoryFrameSink sink; // kept until the second playback is over too
    session.framesink = &sink;
    PlayPlaylist(list);
    second.join();
    session.framesink = nullptr;
    EXPECT_EQ(SongsPlayed(), (std::vector<uint8_t>{1, 2, 7}));
    EXPECT_FALSE(PlaybackRunning());
}

} // namespace

namespace {

struct LinesCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

class PlaylistText : public ::testing::TestWithParam<LinesCase> {};

TEST_P(PlaylistText, SplitsIntoPaths) {
    EXPECT_EQ(PlaylistLines(GetParam().text), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaylistText,
    ::testing::Values(LinesCase{"FinalLfAddsNoEntry", "a\nb\n", {"a", "b"}},
                      LinesCase{"NoFinalLf", "a\nb", {"a", "b"}},
                      LinesCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                      LinesCase{"LoneCrIsKept", "a\rb", {"a\rb"}},
                      LinesCase{"BlankLinesAreEmptyPaths", "a\n\n\nb", {"a", "", "", "b"}},
                      LinesCase{"EmptyTextIsOneEmptyPath", "", {""}},
                      LinesCase{"EndsAtNul", std::string("a\nb\0c\n", 6), {"a", "b"}},
                      LinesCase{
                          "LongLineIsKeptWhole", std::string(300, 'x'), {std::string(300, 'x')}}),
    [](const auto& c) { return std::string(c.param.name); });

// A /proc/self/status figure in KiB (VmHWM: peak resident size; VmSize: address space).
uint64_t StatusKib(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string name;
    uint64_t value = 0;
    while (in >> name) {
        if (name == key + ":") return in >> value ? value : 0;
        in.ignore(1 << 16, '\n');
    }
    return 0;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true; // its shadow memory takes address space without bound
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// 60 MB of line feeds: the first songs are reported and then the list is stopped. Run in a
// child process whose peak memory is measured (and, outside the sanitizer builds, whose
// address space is limited), so the parent is never the one to run out.
TEST_F(Playlist, ListOfEmptyLinesTakesLittleMoreThanItsText) {
    constexpr size_t kListBytes = 60u << 20;
    constexpr uint64_t kAllowanceKib = 16u << 10; // beyond the list's own size
    const std::string list = WriteText("empty.pl", std::string(kListBytes, '\n'));
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(report[0]);
        if (!kSanitized) {
            const rlim_t limit = (StatusKib("VmSize") << 10) + kListBytes + (256u << 20);
            const rlimit rl{limit, limit};
            setrlimit(RLIMIT_AS, &rl);
        }
        int boxes = 0;
        SetBoxPresenter([&boxes](const MessageBoxRequest&) {
            if (++boxes == 3) session.stopflag = 1;
        });
        const uint64_t before = StatusKib("VmHWM");
        Play(list, 1.0, true);
        const uint64_t grown = StatusKib("VmHWM") - before;
        const uint64_t result[2] = {grown, static_cast<uint64_t>(boxes)};
        ssize_t ignored = write(report[1], result, sizeof result);
        (void)ignored;
        _exit(0);
    }
    close(report[1]);
    uint64_t result[2] = {};
    const ssize_t got = read(report[0], result, sizeof result);
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ran out: " << status;
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof result));
    EXPECT_EQ(result[1], 3u);
    EXPECT_LT(result[0], (kListBytes >> 10) + kAllowanceKib) << "KiB more at the peak";
}

} // namespace
