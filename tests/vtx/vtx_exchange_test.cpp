// The exchange with tarnok: its private folder, the program's arguments, the ten polls, the
// stand-ins that fail in each way, and the in-process decoder taking over.
#include "vtx_fixture.h"

#include "players/vtx_header.h"
#include "tarnok/encoder.h"
#include "tests/players/address_limit.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <thread>

namespace {

uint8_t Pattern(uint32_t r, uint32_t f) {
    return static_cast<uint8_t>(r * 7 + f * 3);
}

uint8_t OtherPattern(uint32_t r, uint32_t f) {
    return static_cast<uint8_t>(200 - r - f);
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

class VtxExchange : public VtxTest {
  protected:
    void SetUp() override {
        VtxTest::SetUp();
        spec_.unpacked = RegisterData(4, Pattern);
    }
    // True when the frames played are those of data (4 frames, then the empty one).
    void ExpectPlayed(uint8_t (*value)(uint32_t, uint32_t)) {
        ASSERT_EQ(frames_.size(), 5u);
        for (uint32_t f = 0; f < 4; ++f)
            for (uint32_t r = 0; r < 14; ++r)
                EXPECT_EQ(frames_[f].values.at(r), value(r, f)) << "r " << r << " f " << f;
        EXPECT_TRUE(frames_[4].regs.empty());
    }
    void ExpectFolderGone() {
        ASSERT_FALSE(vtxexchangehooks.lastfolder.empty());
        EXPECT_FALSE(std::filesystem::exists(vtxexchangehooks.lastfolder));
    }
    VtxFixture spec_;
};

TEST_F(VtxExchange, TarnokUnpacksWithoutAMessage) {
    PlayFixture(spec_);
    EXPECT_TRUE(Texts().empty());
    EXPECT_GE(vtxexchangehooks.lastpolls, 1);
    ExpectPlayed(Pattern);
    ExpectFolderGone();
}

TEST_F(VtxExchange, ProgramGetsThePrivateFilesAsItsThreeArguments) {
    // The stand-in reports its arguments and input, then waits to be ended by the player.
    const std::string report = (dir_ / "args").string();
    vtxexchangehooks.program = WriteScript(
        "standin", "cp \"$1\" '" + report + ".input'; printf '%s\\n' \"$@\" > '" + report +
                       ".tmp'; mv '" + report + ".tmp' '" + report + "'; exec sleep 600");
    struct stat folderstat {};
    std::string folder;
    vtxexchangehooks.onpoll = [&](int poll, const std::string& at) {
        if (poll != 1) return;
        folder = at;
        EXPECT_EQ(stat(at.c_str(), &folderstat), 0);
        // Not a timing assumption: the script's report is awaited, however slow it is.
        for (int i = 0; i < 20000 && !std::filesystem::exists(report); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    vtxexchangehooks.pollms = 1;
    const std::vector<uint8_t> file = VtxFile(spec_);
    Play(WriteFile("t.vtx", file));

    EXPECT_EQ(folderstat.st_mode & 0777, 0700u);
    const std::vector<uint8_t> args = ReadBytes(report);
    const std::string expected = folder + "/ovix.lha\n" + folder + "/ovix.bin\nE\n";
    EXPECT_EQ(std::string(args.begin(), args.end()), expected);
    // ovix.lha: the header's 4 length bytes as stored, then the packed data.
    std::vector<uint8_t> input(file.begin() + 12, file.begin() + 16);
    const std::vector<uint8_t> packed =
        lzh_encode_buffer(spec_.unpacked.data(), spec_.unpacked.size());
    input.insert(input.end(), packed.begin(), packed.end());
    EXPECT_EQ(ReadBytes(report + ".input"), input);

    EXPECT_EQ(Texts(), std::vector<std::string>{"Couldn't open the uncompressed file"});
    ExpectPlayed(Pattern);
    ExpectFolderGone();
}

TEST_F(VtxExchange, ProgramThatNeverWritesIsEndedAfterTenPollsAndTheSongPlays) {
    vtxexchangehooks.program = WriteScript("silent", "exec sleep 600");
    vtxexchangehooks.pollms = 2;
    PlayFixture(spec_);
    EXPECT_EQ(vtxexchangehooks.lastpolls, 10);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Couldn't open the uncompressed file"});
    ExpectPlayed(Pattern); // in process
    ExpectFolderGone();
    // TearDown: the sleeping stand-in was killed and reaped.
}

TEST_F(VtxExchange, OutputThatAppearsAtTheThirdPollIsReadThen) {
    vtxexchangehooks.program = WriteScript("late", "exec sleep 600");
    vtxexchangehooks.pollms = 1;
    // What the stand-in "writes" differs from the packed data, so its use can be told.
    const std::vector<uint8_t> written = RegisterData(4, OtherPattern);
    vtxexchangehooks.onpoll = [&](int poll, const std::string& folder) {
        if (poll == 3) WriteBytes(std::filesystem::path(folder) / "ovix.bin", written);
    };
    PlayFixture(spec_);
    EXPECT_EQ(vtxexchangehooks.lastpolls, 3);
    EXPECT_TRUE(Texts().empty());
    ExpectPlayed(OtherPattern);
    ExpectFolderGone();
}

TEST_F(VtxExchange, OutputIsReadAsSoonAsTarnokEnds) {
    using Clock = std::chrono::steady_clock;
    vtxexchangehooks.pollms = 120000; // a step far longer than tarnok takes
    const Clock::time_point start = Clock::now();
    Clock::duration firstlook{};
    vtxexchangehooks.onpoll = [&](int poll, const std::string&) {
        if (poll == 1) firstlook = Clock::now() - start;
    };
    PlayFixture(spec_);
    EXPECT_EQ(vtxexchangehooks.lastpolls, 1);
    EXPECT_LT(firstlook, std::chrono::milliseconds(vtxexchangehooks.pollms / 2));
    EXPECT_TRUE(Texts().empty());
    ExpectPlayed(Pattern);
    ExpectFolderGone();
}

TEST_F(VtxExchange, ProgramThatEndsWithoutOutputKeepsTheTenPollsAStepApart) {
    using Clock = std::chrono::steady_clock;
    vtxexchangehooks.program = WriteScript("quitter", "exit 0");
    vtxexchangehooks.pollms = 30;
    std::vector<Clock::time_point> looks;
    vtxexchangehooks.onpoll = [&](int, const std::string&) { looks.push_back(Clock::now()); };
    PlayFixture(spec_);
    EXPECT_EQ(vtxexchangehooks.lastpolls, 10);
    ASSERT_EQ(looks.size(), 10u);
    for (size_t i = 1; i < looks.size(); ++i)
        EXPECT_GE(looks[i] - looks[i - 1], std::chrono::milliseconds(vtxexchangehooks.pollms));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Couldn't open the uncompressed file"});
    ExpectPlayed(Pattern);
    ExpectFolderGone();
}

// The ending program's cancel (the desktop's Exit, from its own thread) wakes the wait at once,
// however long the step: the stand-in is ended, the folder goes, nothing is shown or played,
// and no later exchange starts.
TEST_F(VtxExchange, CancelEndsTheWaitAtOnceAndKeepsLaterExchangesFromStarting) {
    const std::string started = (dir_ / "started").string();
    vtxexchangehooks.program = WriteScript("hang", "touch '" + started + "'; exec sleep 600");
    vtxexchangehooks.pollms = 600000; // ten minutes: only the cancel ends the wait in time
    std::thread canceller([&] {
        for (int i = 0; i < 20000 && !std::filesystem::exists(started); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        CancelTarnokExchange();
    });
    PlayFixture(spec_);
    canceller.join();
    EXPECT_EQ(vtxexchangehooks.lastpolls, 0);
    EXPECT_TRUE(Texts().empty());
    EXPECT_TRUE(frames_.empty()) << "the song played after its exchange was cancelled";
    ExpectFolderGone();

    PlayFixture(spec_, 1.0, "next.vtx");
    EXPECT_TRUE(vtxexchangehooks.lastfolder.empty());
    EXPECT_TRUE(frames_.empty());
}

TEST_F(VtxExchange, OutputOfAnotherLengthIsNeverTaken) {
    vtxexchangehooks.program = WriteScript("short", "exec sleep 600");
    vtxexchangehooks.pollms = 1;
    const std::vector<uint8_t> shortoutput(14 * 4 - 1, 0x55);
    vtxexchangehooks.onpoll = [&](int, const std::string& folder) {
        WriteBytes(std::filesystem::path(folder) / "ovix.bin", shortoutput);
    };
    PlayFixture(spec_);
    EXPECT_EQ(vtxexchangehooks.lastpolls, 10);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Couldn't open the uncompressed file"});
    ExpectPlayed(Pattern);
    ExpectFolderGone();
}

struct StartFailure {
    const char* name;
    const char* program; // nullptr: a file that is no program, made by the test
    int error;
};

class VtxStartFailure : public VtxExchange, public testing::WithParamInterface<StartFailure> {};

TEST_P(VtxStartFailure, ShowsTheErrorAndPlaysWithTheOwnDecoder) {
    if (GetParam().program != nullptr) {
        vtxexchangehooks.program = GetParam().program;
    } else {
        const std::string path = WriteFile("garbage", {0x00, 0x01, 0x02, 0x03});
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        vtxexchangehooks.program = path;
    }
    PlayFixture(spec_);
    const std::string message = "couldn't start tarnok.exe, make sure it's in the path!\nerror: " +
                                std::to_string(GetParam().error);
    EXPECT_EQ(Texts(), std::vector<std::string>{message});
    EXPECT_EQ(vtxexchangehooks.lastpolls, 0);
    ExpectPlayed(Pattern);
    ExpectFolderGone(); // ovix.lha does not stay behind
}

INSTANTIATE_TEST_SUITE_P(
    Vtx, VtxStartFailure,
    testing::Values(StartFailure{"MissingFromThePath", "ovix-no-such-tarnok-program", 2},
                    StartFailure{"MissingAtItsPath", "/nonexistent/tarnok", 2},
                    StartFailure{"NotAProgram", nullptr, 8}), // ENOEXEC from the exec itself
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(VtxExchange, NoTemporaryFolderMeansTheOwnDecoderWithoutAMessage) {
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old != nullptr ? old : "";
    setenv("TMPDIR", (dir_ / "missing").c_str(), 1);
    PlayFixture(spec_);
    if (old != nullptr) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    EXPECT_TRUE(Texts().empty());
    EXPECT_TRUE(vtxexchangehooks.lastfolder.empty());
    ExpectPlayed(Pattern);
}

TEST_F(VtxExchange, FolderIsMadeUnderTmpdir) {
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old != nullptr ? old : "";
    setenv("TMPDIR", dir_.c_str(), 1);
    PlayFixture(spec_);
    if (old != nullptr) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    EXPECT_EQ(vtxexchangehooks.lastfolder.rfind(dir_.string() + "/ovix-vtx-", 0), 0u)
        << vtxexchangehooks.lastfolder;
    ExpectFolderGone();
    ExpectPlayed(Pattern);
}

struct MemoryCase {
    const char* name;
    uint32_t packedbytes;    // of garbage after the header
    uint32_t declaredlength; // the header's unpacked length
    std::vector<std::string> boxes;
};

class VtxMemory : public VtxExchange, public testing::WithParamInterface<MemoryCase> {};

// Under a real address-space limit that holds the song file and little more: the song's data
// is handed to tarnok without a copy of it, and register data that cannot be had is refused
// with its message. Either way the player returns and the next song plays.
TEST_P(VtxMemory, LargeSongUnderALimitEndsWithItsMessageAndTheNextOnePlays) {
    if (!AddressLimitsWork()) GTEST_SKIP() << "no address-space limits under the sanitizers";
    const MemoryCase& c = GetParam();
    VtxFixture big;
    big.packedgiven = true;
    big.packed.assign(c.packedbytes, 0x5A);
    big.declaredlength = c.declaredlength;
    const std::string bigpath = WriteFile("big.vtx", VtxFile(big));
    big.packed = {};
    const std::string smallpath = WriteFile("small.vtx", VtxFile(spec_));
    vtxexchangehooks.program = "/bin/true"; // ends at once without output
    vtxexchangehooks.pollms = 1;
    const LimitedRun run = RunWithAddressLimit(c.packedbytes + (16u << 20), [&] {
        Play(bigpath);
        const std::vector<std::string> texts = Texts();
        frames_.clear();
        vtxexchangehooks.program = TarnokPath();
        Play(smallpath);
        std::string report;
        for (const std::string& text : texts)
            report += text + "\n";
        return report + std::to_string(frames_.size()) + " frames";
    });
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    std::string expected;
    for (const std::string& text : c.boxes)
        expected += text + "\n";
    EXPECT_EQ(run.report, expected + "5 frames");
}

INSTANTIATE_TEST_SUITE_P(
    Vtx, VtxMemory,
    testing::Values(MemoryCase{"PackedDataGoesToTarnokUncopied",
                               40u << 20,
                               14 * 50,
                               {"Couldn't open the uncompressed file", "Bad table"}},
                    MemoryCase{"RegisterDataThatCannotBeHad",
                               1u << 20,
                               kVtxMaxUnpacked,
                               {"not enough memory for the register data, aborting"}}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
