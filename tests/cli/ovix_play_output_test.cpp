// ovix-play's output file as a whole program writes it: never over a song it reaches, whole or
// not at all whatever ends the run (signals, full disks, closed descriptors).
#include "tests/cli/child_process.h"
#include "tests/cli/wav_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace {

const std::string kDemoPsg = std::string(OVIX_SOURCE_DIR) + "/assets/demo.psg";
constexpr uint32_t kDemoBytes = 2314 * 883 * 4; // the demo tune at 44100 Hz, 16-bit stereo

std::string DemoBytes() {
    const std::vector<uint8_t> b = ReadBytes(kDemoPsg);
    return std::string(b.begin(), b.end());
}

// A list that names the demo tune often enough to keep a capture running for a while.
std::string LongList() {
    std::string list;
    for (int i = 0; i < 200; ++i)
        list += kDemoPsg + "\n";
    return list;
}

TEST(OvixPlayOutput, AnOutputThatIsASongOfAPlaylistIsRefusedBeforeAnythingIsWritten) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.File("sub"));
    const std::string victim = dir.File("sub/victim.psg");
    ASSERT_TRUE(WriteBytes(victim, DemoBytes()));
    std::filesystem::create_symlink(victim, dir.File("link.psg"));
    struct Case {
        const char* what;
        std::string line;   // the playlist's line naming the victim
        std::string output; // the --wav path
    };
    const Case cases[] = {
        {"absolute line", victim, victim},
        {"line relative to the list", "victim.psg", victim},
        {"line after other songs, CR LF", kDemoPsg + "\r\n" + victim, victim},
        {"output through a symlink", victim, dir.File("link.psg")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteBytes(dir.File("sub/list.pl"), c.line + "\n"));
        const ChildResult r = RunOvixPlay({"-q", "--wav", c.output, dir.File("sub/list.pl")});
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_NE(r.err.find("would overwrite a song"), std::string::npos) << c.what << r.err;
        EXPECT_EQ(ReadText(victim), DemoBytes()) << c.what;
        EXPECT_EQ(FolderNames(dir.File("sub")), (std::vector<std::string>{"list.pl", "victim.psg"}))
            << c.what;
    }
}

// The output has no name until the run ends: a handled signal ends the run with the whole
// file in place, SIGKILL leaves the old target and nothing else.
TEST(OvixPlayOutput, ASignalLeavesAValidFileOrTheOldOneAndNoTemporaryFile) {
    struct Case {
        int sig;
        int status;
        bool replaced;
    };
    for (const Case& c : {Case{SIGINT, 130, true}, Case{SIGTERM, 130, true},
                          Case{SIGHUP, 130, true}, Case{SIGKILL, 128 + SIGKILL, false}}) {
        ScratchDir dir, logs;
        ASSERT_TRUE(WriteBytes(dir.File("list.pl"), LongList()));
        ASSERT_TRUE(WriteBytes(dir.File("out.wav"), "the old file"));
        const pid_t pid = SpawnOvixPlay(
            {"-q", "--speed", "0.1", "--wav", dir.File("out.wav"), dir.File("list.pl")},
            logs.File("out"), logs.File("err"));
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitForOutput(pid, dir.Path(), 1u << 20));
        EXPECT_EQ(ReadText(dir.File("out.wav")), "the old file") << "replaced while running";
        ASSERT_EQ(kill(pid, c.sig), 0);
        EXPECT_EQ(WaitChild(pid), c.status) << c.sig << ReadText(logs.File("err"));
        const std::vector<uint8_t> out = ReadBytes(dir.File("out.wav"));
        if (c.replaced) {
            const WavInfo w = ParseWav(out);
            EXPECT_TRUE(w.valid) << c.sig;
            EXPECT_GT(w.datasize, 0u) << c.sig; // wchar counts a sanitizer's writes too
        } else {
            EXPECT_EQ(std::string(out.begin(), out.end()), "the old file") << c.sig;
        }
        EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"list.pl", "out.wav"}))
            << c.sig;
    }
}

TEST(OvixPlayOutput, ASymlinkedOutputKeepsItsLinkAndReplacesWhatItNames) {
    ScratchDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("real.wav"), "old"));
    std::filesystem::create_symlink("real.wav", dir.File("link.wav"));
    const ChildResult r = RunOvixPlay({"-q", "--wav", dir.File("link.wav"), kDemoPsg});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.wav")));
    EXPECT_EQ(ParseWav(ReadBytes(dir.File("real.wav"))).datasize, kDemoBytes);
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"link.wav", "real.wav"}));
}

TEST(OvixPlayOutput, ANewFileGetsTheUsualPermissionsAndAReplacedOneKeepsItsOwn) {
    ScratchDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("b.wav"), "old"));
    std::filesystem::permissions(dir.File("b.wav"), std::filesystem::perms(0640));
    const mode_t old = umask(022);
    const ChildResult a = RunOvixPlay({"-q", "--wav", dir.File("a.wav"), kDemoPsg});
    const ChildResult b = RunOvixPlay({"-q", "--wav", dir.File("b.wav"), kDemoPsg});
    umask(old);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(std::filesystem::status(dir.File("a.wav")).permissions(),
              std::filesystem::perms(0644));
    EXPECT_EQ(std::filesystem::status(dir.File("b.wav")).permissions(),
              std::filesystem::perms(0640));
    EXPECT_EQ(ParseWav(ReadBytes(dir.File("b.wav"))).datasize, kDemoBytes);
}

// A device is written, not replaced (renaming over /dev/null would be a disaster).
TEST(OvixPlayOutput, ADeviceIsWrittenInPlace) {
    const ChildResult r = RunOvixPlay({"-q", "--wav", "/dev/null", kDemoPsg});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// With a standard descriptor closed, the output must not become it (messages would be written
// into the WAV); the missing song's message goes nowhere and the file is the demo alone.
TEST(OvixPlayOutput, ClosedStandardDescriptorsNeverBecomeTheOutput) {
    ScratchDir dir;
    ASSERT_EQ(RunOvixPlay({"-q", "--wav", dir.File("ref.wav"), kDemoPsg}).status, 0);
    const std::vector<uint8_t> ref = ReadBytes(dir.File("ref.wav"));
    struct Case {
        const char* what;
        bool in, out, err; // open
    };
    for (const Case& c : {Case{"stderr closed", true, true, false},
                          Case{"stdout and stderr closed", true, false, false},
                          Case{"all three closed", false, false, false}}) {
        SpawnIo io;
        io.in = c.in ? "/dev/null" : "";
        io.out = c.out ? dir.File("out") : "";
        io.err = c.err ? dir.File("err") : "";
        const std::string wav = dir.File("a.wav");
        std::filesystem::remove(wav);
        const pid_t pid = SpawnProgram(std::string(OVIX_BIN_DIR) + "/ovix-play",
                                       {"-q", "--wav", wav, dir.File("missing.psg"), kDemoPsg}, io);
        EXPECT_EQ(WaitChild(pid), 1) << c.what;
        EXPECT_EQ(ReadBytes(wav), ref) << c.what;
    }
}

// A write that fails (past the file size limit, a full device) ends the run at once with its
// message and status 1; the target keeps what it held.
TEST(OvixPlayOutput, TheFirstFailedWriteEndsTheRunAndLeavesTheTargetAsItWas) {
    struct Case {
        const char* what;
        bool fulldevice;  // the output is /dev/full (else a file under RLIMIT_FSIZE)
        const char* name; // of the file
        const char* message;
    };
    for (const Case& c : {Case{"file size limit", false, "out.wav", "File too large"},
                          Case{"FLAC, file size limit", false, "out.flac", "write failed"},
                          Case{"/dev/full", true, "", "No space left on device"}}) {
        ScratchDir dir, logs;
        ASSERT_TRUE(WriteBytes(dir.File("list.pl"), LongList()));
        const std::string target = c.fulldevice ? "/dev/full" : dir.File(c.name);
        if (!c.fulldevice) {
            ASSERT_TRUE(WriteBytes(target, "the old file"));
        }
        SpawnIo io;
        io.out = logs.File("out");
        io.err = logs.File("err");
        io.fsize = 1u << 20;
        const pid_t pid = SpawnProgram(std::string(OVIX_BIN_DIR) + "/ovix-play",
                                       {"-q", "--wav", target, dir.File("list.pl")}, io);
        EXPECT_EQ(WaitChild(pid), 1) << c.what;
        const std::string err = ReadText(logs.File("err"));
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
        // One message: the list of 200 songs was not played on into a failing file.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        if (!c.fulldevice) {
            EXPECT_EQ(ReadText(target), "the old file");
            EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"list.pl", c.name}));
        }
    }
}

// Messages into a pipe no one reads (`2>&1 | head -n 1`): the writes fail, the run goes on.
TEST(OvixPlayOutput, AClosedPipeOnStderrDoesNotKillTheRun) {
    ScratchDir dir;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    SpawnIo io;
    io.out = dir.File("out");
    io.err = "/proc/self/fd/" + std::to_string(fds[1]); // the pipe's write end, reopened
    const pid_t pid =
        SpawnProgram(std::string(OVIX_BIN_DIR) + "/ovix-play",
                     {"-q", "--wav", dir.File("a.wav"), dir.File("missing.psg"), kDemoPsg}, io);
    close(fds[1]);
    EXPECT_EQ(WaitChild(pid), 1);
    const WavInfo w = ParseWav(ReadBytes(dir.File("a.wav")));
    EXPECT_TRUE(w.valid);
    EXPECT_EQ(w.datasize, kDemoBytes);
}

// Programs whose output is their purpose say so when it cannot be written.
// Programs whose output is their purpose say so when it cannot be written: -o - as well.
TEST(OvixPlayOutput, HelpVersionInfoAndDashFailWhenStdoutCannotBeWritten) {
    for (const char* option : {"--help", "--version", "--info", "-o-"}) {
        for (const std::string out : {"/dev/full", ""}) {
            ScratchDir dir;
            SpawnIo io;
            io.out = out;
            io.err = dir.File("err");
            const pid_t pid = SpawnProgram(std::string(OVIX_BIN_DIR) + "/ovix-play",
                                           {"-q", option, kDemoPsg}, io);
            EXPECT_EQ(WaitChild(pid), 1) << option << " " << out;
            const std::string err = ReadText(dir.File("err"));
            EXPECT_TRUE(err.find("ovix-play: write error: ") != std::string::npos ||
                        err.find("write failed (No space left on device)") != std::string::npos)
                << option << " " << out << ": " << err;
        }
    }
}

} // namespace
