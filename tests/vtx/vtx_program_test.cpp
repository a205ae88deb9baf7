// The exchange through the real program start: a copy of ovix-play with a stand-in tarnok beside
// it (the player looks beside its own executable first), ended by real signals.
#include "vtx_fixture.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// True when pid names no process, or only a zombie that its new parent has not reaped yet.
bool Gone(pid_t pid) {
    if (kill(pid, 0) != 0) return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
    const size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z';
}

// Waits (1 ms steps, at most 20 s) until done() holds.
template <typename F> bool Await(F done) {
    for (int i = 0; i < 20000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// The pid a stand-in wrote into path (-1 while there is none).
pid_t ReadPid(const fs::path& path) {
    std::ifstream in(path);
    pid_t pid = -1;
    return in >> pid ? pid : -1;
}

class VtxProgram : public VtxTest {
  protected:
    void SetUp() override {
        VtxTest::SetUp();
        fs::create_directories(dir_ / "bin");
        fs::create_directories(dir_ / "tmp");
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all);
    }
    // Copies the program beside a stand-in tarnok of body (a shell script).
    std::string Install(const char* program, const std::string& tarnokbody) {
        const fs::path copy = dir_ / "bin" / program;
        fs::copy_file(fs::path(OVIX_BIN_DIR) / program, copy);
        WriteScript("bin/tarnok", tarnokbody);
        return copy.string();
    }
    // Starts program with args, TMPDIR in the test's folder and stderr into its file "err".
    pid_t Spawn(const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> env = {"TMPDIR=" + (dir_ / "tmp").string(),
                                        "PATH=/usr/bin:/bin",
                                        "OVIX_AUDIO_DEVICE=null",
                                        "QT_QPA_PLATFORM=offscreen",
                                        "XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                                        "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
                                        "HOME=" + dir_.string()};
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> argp, envp;
        for (std::string& a : argv)
            argp.push_back(a.data());
        argp.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int error =
            posix_spawn(&pid, program.c_str(), &actions, nullptr, argp.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return error == 0 ? pid : -1;
    }
    // The child's exit status, or 128 + its signal; ends it after a minute (a hang fails).
    static int Wait(pid_t pid) {
        int status = 0;
        for (int i = 0; i < 60000; ++i) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    std::string Err() {
        std::ifstream in(dir_ / "err");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // What is left in the temporary folder, one path a line.
    std::string TmpLeft() {
        std::string left;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir_ / "tmp"))
            left += e.path().string() + "\n";
        return left;
    }
    // A stand-in that reports its pid and then waits for ever.
    std::string Hanging() {
        return "echo $$ > '" + (dir_ / "tarnok.pid").string() + ".tmp'; mv '" +
               (dir_ / "tarnok.pid").string() + ".tmp' '" + (dir_ / "tarnok.pid").string() +
               "'; exec sleep 600";
    }
    std::string Song() {
        VtxFixture fixture;
        fixture.unpacked =
            RegisterData(4, [](uint32_t r, uint32_t f) { return static_cast<uint8_t>(r + f); });
        return WriteFile("song.vtx", VtxFile(fixture));
    }
};

TEST_F(VtxProgram, CtrlCEndsTheWaitForTarnokAtOnce) {
    const std::string program = Install("ovix-play", Hanging());
    const pid_t pid = Spawn(program, {"-q", "--device", "null", Song()});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Await([&] { return ReadPid(dir_ / "tarnok.pid") > 0; })) << Err();
    const pid_t tarnok = ReadPid(dir_ / "tarnok.pid");
    ASSERT_EQ(kill(pid, SIGINT), 0);
    EXPECT_EQ(Wait(pid), 130) << Err();
    // Before the ten polls had passed: they would have ended with this message.
    EXPECT_EQ(Err().find("Couldn't open the uncompressed file"), std::string::npos) << Err();
    EXPECT_TRUE(Gone(tarnok));
    EXPECT_EQ(TmpLeft(), "");
}

// A stand-in that starts a child in its group, reports both pids, and waits for ever.
std::string Starter(const fs::path& dir) {
    const std::string child = (dir / "child.pid").string(), self = (dir / "tarnok.pid").string();
    return "sleep 600 & echo $! > '" + child + "'; echo $$ > '" + self + ".tmp'; mv '" + self +
           ".tmp' '" + self + "'; wait";
}

struct SignalCase {
    const char* name;
    const char* program;
    std::vector<int> signals; // sent back to back
    int status;               // the program's exit status, 128 + signal when it ends by one
};

class VtxProgramSignal : public VtxProgram, public testing::WithParamInterface<SignalCase> {};

TEST_P(VtxProgramSignal, EndsTarnoksGroupAndRemovesTheFolder) {
    const SignalCase& c = GetParam();
    if (!fs::exists(fs::path(OVIX_BIN_DIR) / c.program)) GTEST_SKIP() << c.program << " not built";
    const std::string program = Install(c.program, Starter(dir_));
    const std::vector<std::string> args =
        std::string(c.program) == "ovix"
            ? std::vector<std::string>{Song()}
            : std::vector<std::string>{"-q", "--device", "null", Song()};
    const pid_t pid = Spawn(program, args);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Await([&] { return ReadPid(dir_ / "tarnok.pid") > 0; })) << Err();
    const pid_t tarnok = ReadPid(dir_ / "tarnok.pid"), child = ReadPid(dir_ / "child.pid");
    ASSERT_NE(TmpLeft(), "");
    for (const int sig : c.signals)
        ASSERT_EQ(kill(pid, sig), 0);
    EXPECT_EQ(Wait(pid), c.status) << Err();
    EXPECT_TRUE(Await([&] { return Gone(tarnok) && Gone(child); }));
    EXPECT_EQ(TmpLeft(), "");
    kill(-tarnok, SIGKILL); // whatever is left, so that nothing outlives a failed test
}

INSTANTIATE_TEST_SUITE_P(
    Vtx, VtxProgramSignal,
    testing::Values(SignalCase{"PlayTerm", "ovix-play", {SIGTERM}, 130},
                    SignalCase{"PlayHup", "ovix-play", {SIGHUP}, 130},
                    SignalCase{"PlayCtrlCTwice", "ovix-play", {SIGINT, SIGINT}, 128 + SIGINT},
                    SignalCase{"DesktopTerm", "ovix", {SIGTERM}, 128 + SIGTERM},
                    SignalCase{"DesktopHup", "ovix", {SIGHUP}, 128 + SIGHUP}),
    [](const auto& p) { return std::string(p.param.name); });

// kill -9 cannot be handled: the folder stays, with its lock free, and the next exchange of
// any player removes it.
TEST_F(VtxProgram, FolderOfAPlayerKilledOutrightGoesWithTheNextExchange) {
    const std::string program = Install("ovix-play", Starter(dir_));
    const pid_t pid = Spawn(program, {"-q", "--device", "null", Song()});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Await([&] { return ReadPid(dir_ / "tarnok.pid") > 0; })) << Err();
    const pid_t tarnok = ReadPid(dir_ / "tarnok.pid");
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_EQ(Wait(pid), 128 + SIGKILL);
    kill(-tarnok, SIGKILL); // its group outlives it: nothing could end it
    ASSERT_NE(TmpLeft(), "");

    const char* old = std::getenv("TMPDIR");
    const std::string saved = old != nullptr ? old : "";
    setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    VtxFixture fixture;
    fixture.unpacked =
        RegisterData(4, [](uint32_t r, uint32_t f) { return static_cast<uint8_t>(r ^ f); });
    PlayFixture(fixture);
    if (old != nullptr) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    EXPECT_EQ(frames_.size(), 5u);
    EXPECT_EQ(TmpLeft(), "");
}

} // namespace
