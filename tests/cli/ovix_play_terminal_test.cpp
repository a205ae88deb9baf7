// Text from files reaches ovix-play's terminal output escaped: the status line, --info and the
// messages naming files and playlist lines.
#include "cli/terminal_text.h"
#include "tests/cli/child_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

const std::string kDemoVtx = std::string(OVIX_SOURCE_DIR) + "/assets/demo.vtx";
const std::string kHostile = "X\x1b]0;PWNED\a\x1b[31mRED\x1b[2J";
const std::string kHostileShown = "X\\x1b]0;PWNED\\x07\\x1b[31mRED\\x1b[2J";

TEST(TerminalText, ControlCharactersAreEscapedAndTheRestKept) {
    const struct {
        std::string in, out;
        bool keepnewlines;
    } kCases[] = {
        {"plain text / \\ ~", "plain text / \\ ~", false},
        {kHostile, kHostileShown, false},
        {std::string("a\0b\tc\x7f", 6), "a\\x00b\\x09c\\x7f", false},
        {"two\nlines\r", "two\\x0alines\\x0d", false},
        {"two\nlines\r", "two\nlines\\x0d", true},
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m", false}, // C1 CSI in UTF-8
        {"\x9b"
         "31m",
         "\\x9b31m", false},                                             // 8-bit CSI
        {"caf\xc3\xa9 \xe2\x99\xaa", "caf\xc3\xa9 \xe2\x99\xaa", false}, // UTF-8 text kept
        {"\xcf\xd0\xc8", "\xcf\xd0\xc8", false}, // an 8-bit text (CP1251) kept
        {"\xc2", "\xc2", false},                 // a cut character is no control
    };
    for (const auto& c : kCases)
        EXPECT_EQ(TerminalText(c.in, c.keepnewlines), c.out) << c.in;
}

// demo.vtx with its title (the first text, at 16) replaced.
std::string VtxWithTitle(const std::string& title) {
    const std::vector<uint8_t> b = ReadBytes(kDemoVtx);
    std::string file(b.begin(), b.end());
    const size_t end = file.find('\0', 16);
    return file.substr(0, 16) + title + file.substr(end);
}

TEST(OvixPlayTerminal, InfoShowsAHostileTitleEscaped) {
    ScratchDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("t.vtx"), VtxWithTitle(kHostile)));
    const ChildResult r = RunOvixPlay({"--info", dir.File("t.vtx")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Title: " + kHostileShown + "\nFrom: Ovix demo tune\n", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

TEST(OvixPlayTerminal, MessagesShowPlaylistLinesAndFileNamesEscaped) {
    ScratchDir dir;
    ASSERT_TRUE(WriteBytes(dir.File("list.pl"), dir.File(kHostile + ".psg") + "\n"));
    const ChildResult r =
        RunOvixPlay({"-q", "--wav", dir.File(kHostile + ".wav"), dir.File("list.pl")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Couldn't open the file: " + dir.File(kHostileShown + ".psg") + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
}

// The status line is drawn on a terminal only: stderr is a pseudo-terminal here. The song's
// name and its title both carry escapes; the only escape sequence left is the line's own
// "erase to the end of the line".
TEST(OvixPlayTerminal, TheStatusLineShowsTitleAndNameEscaped) {
    ScratchDir dir;
    const std::string song = dir.File(kHostile + ".vtx");
    ASSERT_TRUE(WriteBytes(song, VtxWithTitle(kHostile)));
    const TerminalRun run =
        RunOnTerminal({"--speed", "0.1", "--wav", dir.File("o.wav"), song}, dir.File("out"));
    EXPECT_EQ(run.status, 0);
    const std::string& seen = run.seen;
    EXPECT_NE(seen.find("Now Playing: "), std::string::npos) << seen;
    EXPECT_NE(seen.find("\\x1b"), std::string::npos) << seen;
    for (size_t at = seen.find('\x1b'); at != std::string::npos; at = seen.find('\x1b', at + 1))
        EXPECT_EQ(seen.substr(at, 3), "\x1b[K") << seen;
}

} // namespace
