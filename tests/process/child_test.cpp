// ChildProcess and FindProgram: direct starts with the arguments as given, start errors, reaping,
// killing, and a child that dies with the program that started it.
#include "platform/process/child.h"
#include "platform/process/findprogram.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Starts real programs, mostly small shell scripts written into a folder of the test's own, and
// checks how ChildProcess starts, awaits, kills and reaps them. The teardown asks waitpid for any
// child at all and wants ECHILD, so a test that leaves a process unreaped fails even if its own
// checks pass. Processes that are not direct children cannot be waited for, so they are judged by
// pid with Gone, polled through Await where their end may take a moment. The last test looks up
// programs by name without starting any.
bool NoChildLeft() {
    int status = 0;
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

// True when pid names no process, or only a zombie that its new parent has not reaped yet.
bool Gone(pid_t pid) {
    // Signal 0 sends nothing and just tests for the process. Other errors than ESRCH, such as
    // EPERM, mean that it exists.
    if (kill(pid, 0) != 0) return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
    // The program name stands in parentheses and may itself hold spaces or a ')', so the last one
    // is sought. The state letter follows after a space, as in "123 (sleep) Z".
    const size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z';
}

// Waits (1 ms polls, at most 20 s) until done() holds.
template <typename F> bool Await(F done) {
    for (int i = 0; i < 20000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A last look, for a condition that came true during the final sleep.
    return done();
}

class ChildTest : public testing::Test {
  protected:
    void SetUp() override {
        // The pid keeps test runs at the same time apart; SetUp then clears what an earlier run
        // with the same pid may have left.
        dir_ = fs::temp_directory_path() / ("ovix_child_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The ChildProcess objects are locals of the test bodies and already destroyed here, so a
        // child still found was missed by them.
        EXPECT_TRUE(NoChildLeft());
        fs::remove_all(dir_);
    }
    std::string Script(const std::string& name, const std::string& body) {
        const fs::path path = dir_ / name;
        // The temporary stream closes at the end of this statement. That must come before the
        // start, as Linux refuses to execute a file that is still open for writing (ETXTBSY).
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }
    fs::path dir_;
};

TEST_F(ChildTest, ArgumentsReachTheProgramAsGivenWithNoShellBetween) {
    const std::string out = (dir_ / "out").string();
    // The quoted "$@" keeps the arguments apart and printf repeats its format for each one, so
    // every argument gives one line and the empty one an empty line.
    const std::string program = Script("echo", "printf '%s\\n' \"$@\" > '" + out + "'");
    const std::string trap = (dir_ / "trap").string();
    ChildProcess child;
    ASSERT_EQ(child.Start(program, {"a b", "$(touch " + trap + ")", ";", "*", ""}), 0);
    ASSERT_TRUE(Await([&] { return child.Ended(); }));
    EXPECT_TRUE(WIFEXITED(child.Status()) && WEXITSTATUS(child.Status()) == 0);
    std::ifstream in(out);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text, "a b\n$(touch " + trap + ")\n;\n*\n\n");
    // The file would exist if a shell had expanded the $(touch ...) argument.
    EXPECT_FALSE(fs::exists(trap));
}

TEST_F(ChildTest, StartErrorsAreTheExecsOwn) {
    ChildProcess child;
    EXPECT_EQ(child.Start((dir_ / "missing").string(), {}), ENOENT);
    const fs::path notprogram = dir_ / "data";
    // Two bytes that are neither a binary's header nor "#!", so the kernel reports ENOEXEC. A
    // start through execvp would hand such a file to the shell instead.
    std::ofstream(notprogram) << '\x01' << '\x02';
    fs::permissions(notprogram, fs::perms::owner_all);
    EXPECT_EQ(child.Start(notprogram.string(), {}), ENOEXEC);
    // Without any execute bit the error is EACCES, even for root.
    fs::permissions(notprogram, fs::perms::owner_read);
    EXPECT_EQ(child.Start(notprogram.string(), {}), EACCES);
    EXPECT_EQ(child.Pid(), -1);
}

TEST_F(ChildTest, KillEndsARunningChildAndReapsIt) {
    ChildProcess child;
    // exec puts sleep in the shell's place, so the child's pid is the sleeper itself.
    ASSERT_EQ(child.Start(Script("sleeper", "exec sleep 600"), {}), 0);
    // Kept here because Pid() is -1 once the child has been reaped.
    const pid_t pid = child.Pid();
    EXPECT_GT(pid, 0);
    EXPECT_FALSE(child.Ended());
    // Kill returns after reaping, so the checks below need no Await.
    child.Kill();
    EXPECT_TRUE(child.Ended());
    EXPECT_TRUE(WIFSIGNALED(child.Status()) && WTERMSIG(child.Status()) == SIGKILL);
    EXPECT_EQ(child.Pid(), -1);
    EXPECT_TRUE(Gone(pid));
}

TEST_F(ChildTest, WaitEndsWhenTheChildEndsTimesOutOrIsCancelled) {
    using Clock = std::chrono::steady_clock;
    ChildProcess child;
    // A child that ends at once ends a wait of ten minutes with it (the test would hang else).
    ASSERT_EQ(child.Start(Script("quick", "exit 3"), {}), 0);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(child.WaitUntilEnded(600000), ChildProcess::Wait::Ended);
    // Half of the timeout passed above: a wait that ran to its limit could not pass, while a slow
    // machine still can.
    EXPECT_LT(Clock::now() - start, std::chrono::minutes(5));
    EXPECT_TRUE(WIFEXITED(child.Status()) && WEXITSTATUS(child.Status()) == 3);
    EXPECT_EQ(child.WaitUntilEnded(600000), ChildProcess::Wait::Ended); // none runs

    ASSERT_EQ(child.Start(Script("sleeper", "exec sleep 600"), {}), 0);
    EXPECT_EQ(child.WaitUntilEnded(20), ChildProcess::Wait::TimedOut);
    EXPECT_FALSE(child.Ended());
    int cancel[2];
    ASSERT_EQ(pipe(cancel), 0);
    // The byte is in the pipe before the wait begins, so the read end is readable at once and the
    // wait does not run its ten minutes.
    ASSERT_EQ(write(cancel[1], "x", 1), 1);
    EXPECT_EQ(child.WaitUntilEnded(600000, cancel[0]), ChildProcess::Wait::Cancelled);
    // Neither a timeout nor a cancel ends the child; it runs on until its ChildProcess is
    // destroyed.
    EXPECT_FALSE(child.Ended());
    close(cancel[0]);
    close(cancel[1]);
}

// The pid a script wrote into path (-1 while there is none).
pid_t ReadPid(const fs::path& path) {
    std::ifstream in(path);
    pid_t pid = -1;
    return in >> pid ? pid : -1;
}

struct GroupCase {
    const char* name;
    bool leaderends; // the started program ends by itself before Kill
};

class ChildGroup : public ChildTest, public testing::WithParamInterface<GroupCase> {};

TEST_P(ChildGroup, KillEndsWhatTheChildStartedInItsGroup) {
    const fs::path grandchild = dir_ / "grandchild";
    // The pid goes into a .tmp file that is then renamed. A rename within a folder is atomic, so
    // the polling reader finds either no file or the whole number.
    const std::string body = "sleep 600 & echo $! > '" + grandchild.string() + ".tmp'; mv '" +
                             grandchild.string() + ".tmp' '" + grandchild.string() + "'; " +
                             (GetParam().leaderends ? "exit 0" : "wait");
    ChildProcess child;
    ASSERT_EQ(child.Start(Script("starter", body), {}), 0);
    EXPECT_EQ(getpgid(child.Pid()), child.Pid()) << "a group of its own";
    ASSERT_TRUE(Await([&] { return ReadPid(grandchild) > 0; }));
    const pid_t sleeper = ReadPid(grandchild);
    if (GetParam().leaderends) {
        ASSERT_TRUE(Await([&] { return child.Ended(); }));
        EXPECT_TRUE(WIFEXITED(child.Status()) && WEXITSTATUS(child.Status()) == 0);
        // The sleeper outlives the script that started it, which leaves a group without its leader
        // for Kill to end.
        EXPECT_FALSE(Gone(sleeper));
    }
    child.Kill();
    // The sleeper's parent (the shell, or init once the shell has ended) reaps it.
    EXPECT_TRUE(Await([&] { return Gone(sleeper); }));
    if (GetParam().leaderends) {
        // The status stays that of the script's own exit, not of the later SIGKILL to its group.
        EXPECT_TRUE(WIFEXITED(child.Status()) && WEXITSTATUS(child.Status()) == 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Process, ChildGroup,
                         testing::Values(GroupCase{"WhileItRuns", false},
                                         GroupCase{"AfterItEnded", true}),
                         [](const auto& p) { return std::string(p.param.name); });

// The inner scope runs the destructor, which must kill and also reap: Gone is asked once, without
// waiting.
TEST_F(ChildTest, RecordThatGoesTakesItsChildAlong) {
    pid_t pid = -1;
    {
        ChildProcess child;
        ASSERT_EQ(child.Start(Script("sleeper", "exec sleep 600"), {}), 0);
        pid = child.Pid();
    }
    EXPECT_TRUE(Gone(pid));
}

TEST_F(ChildTest, ChildDiesWithTheProgramThatStartedIt) {
    // A stand-in player: it starts a long sleeper, reports its pid and ends at once, without
    // any destructor running (as a crash or a kill would end it).
    const std::string sleeper = Script("sleeper", "exec sleep 600");
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t player = fork();
    ASSERT_GE(player, 0);
    if (player == 0) {
        close(report[0]);
        static ChildProcess child; // never destroyed: _exit below
        pid_t started = child.Start(sleeper, {}) == 0 ? child.Pid() : -1;
        ssize_t ignored = write(report[1], &started, sizeof started);
        (void)ignored;
        _exit(0);
    }
    // With this copy of the write end closed, the read below returns at once if the player dies
    // without reporting, instead of blocking forever.
    close(report[1]);
    pid_t sleeperpid = -1;
    ASSERT_EQ(read(report[0], &sleeperpid, sizeof sleeperpid),
              static_cast<ssize_t>(sizeof sleeperpid));
    close(report[0]);
    int status = 0;
    // The player was forked here and not by ChildProcess, so the test has to reap it itself or the
    // teardown check fails.
    ASSERT_EQ(waitpid(player, &status, 0), player);
    ASSERT_GT(sleeperpid, 0);
    // The sleeper is the player's child, not this test's, so its end can just be polled for.
    EXPECT_TRUE(Await([&] { return Gone(sleeperpid); }));
}

TEST_F(ChildTest, FindProgramLooksBesideTheExecutableThenOnAbsolutePathEntries) {
    const std::string folder = ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    // The running test binary serves as the program that is sure to lie beside the executable.
    EXPECT_EQ(FindProgram("process_test"), folder + "/process_test");

    const char* old = std::getenv("PATH");
    // A copy, because the setenv calls below may invalidate the pointer from getenv.
    const std::string saved = old != nullptr ? old : "";
    Script("ovix-findme", "exit 0");
    // A relative and an empty entry stand before the right one, so the search has to go past both
    // to find the script.
    setenv("PATH", ("relative::" + dir_.string()).c_str(), 1);
    EXPECT_EQ(FindProgram("ovix-findme"), (dir_ / "ovix-findme").string());
    EXPECT_EQ(FindProgram("ovix-not-anywhere"), "");
    // A relative PATH entry is passed over even when it would name the program.
    const fs::path here = fs::current_path();
    // Makes "." the folder that holds the script, so a search that accepted relative entries would
    // find it.
    fs::current_path(dir_);
    setenv("PATH", ".", 1);
    EXPECT_EQ(FindProgram("ovix-findme"), "");
    // Done before the teardown, which removes the folder that is the current one until here.
    fs::current_path(here);
    setenv("PATH", saved.c_str(), 1);

    // A full path is given back as it is if the program exists, and as an empty string if not.
    EXPECT_EQ(FindProgram((dir_ / "ovix-findme").string()), (dir_ / "ovix-findme").string());
    EXPECT_EQ(FindProgram((dir_ / "missing").string()), "");
    EXPECT_EQ(FindProgram(""), "");
}

} // namespace
