// The tarnok program: command line, usage text, exit codes and the compressed-file layout.
#include "run_tarnok.h"
#include "tests/lzh/stream_builder.h"
#include "tests/lzh/worked_streams.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

constexpr char kUsage[] = "Usage :\r\n"
                          "To compress infile into outfile : TARNOK infile outfile\r\n"
                          "To expand infile into outfile :   TARNOK infile outfile E\r\n";

const std::vector<uint8_t> kAbc = {0x61, 0x62, 0x63};
const std::vector<uint8_t> kAbcFile = {0x03, 0x00, 0x00, 0x00, 0x00, 0x03, 0x28,
                                       0x08, 0x44, 0xC9, 0x13, 0x58, 0x02, 0x60};

TEST(TarnokCli, WrongArgumentCountsPrintTheUsageAndExitZero) {
    ScratchDir scratch("usage");
    const std::vector<std::vector<std::string>> cases = {
        {}, {"in"}, {"in", "out", "E", "extra"}, {"a", "b", "c", "d", "e"}};
    for (const auto& args : cases) {
        const TarnokOutcome r = RunTarnok(scratch, args);
        EXPECT_EQ(r.exit_code, 0) << args.size();
        EXPECT_EQ(r.out, kUsage) << args.size();
        EXPECT_EQ(r.err, "");
    }
}

TEST(TarnokCli, AnyThirdArgumentExpands) {
    ScratchDir scratch("third");
    WriteBytes(scratch / "in", kAbcFile);
    for (const char* third : {"E", "X", "e", "compress"}) {
        const TarnokOutcome r = RunTarnok(scratch, {scratch / "in", scratch / "out", third});
        EXPECT_EQ(r.exit_code, 0) << third;
        EXPECT_EQ(r.out + r.err, "") << third;
        EXPECT_EQ(ReadBytes(scratch / "out"), kAbc) << third;
    }
}

TEST(TarnokCli, CompressWritesTheSizeFieldThenTheStream) {
    ScratchDir scratch("compress");
    WriteBytes(scratch / "abc", kAbc);
    WriteBytes(scratch / "empty", {});
    EXPECT_EQ(RunTarnok(scratch, {scratch / "abc", scratch / "abc.lzh"}).exit_code, 0);
    EXPECT_EQ(ReadBytes(scratch / "abc.lzh"), kAbcFile);
    EXPECT_EQ(RunTarnok(scratch, {scratch / "empty", scratch / "empty.lzh"}).exit_code, 0);
    EXPECT_EQ(ReadBytes(scratch / "empty.lzh"), std::vector<uint8_t>(11, 0));
}

// Expand-mode inputs whose size field or length is unusual, and what they expand to.
struct ExpandCase {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<uint8_t> expanded;
};

const ExpandCase kExpandCases[] = {
    {"size_zero", WithSizeField(0, kWorkedStreams[0].stream), {}},
    {"size_top_bit_set", WithSizeField(0x80000000u, kWorkedStreams[0].stream), {}},
    {"size_all_ones", WithSizeField(0xFFFFFFFFu, kWorkedStreams[0].stream), {}},
    {"empty_file", {}, {}},
    // The bytes that exist are the low bytes of the size field; no stream: zero bits.
    {"two_byte_file", {0x05, 0x00}, std::vector<uint8_t>(5, 0)},
    {"three_byte_file", {0x01, 0x00, 0x00}, {0x00}},
    // Past the stream's 3 symbols a block header of zero bits gives literal 0 for ever.
    {"size_beyond_the_stream",
     WithSizeField(5, kWorkedStreams[0].stream),
     {0x61, 0x62, 0x63, 0x00, 0x00}},
};

class TarnokExpandCase : public testing::TestWithParam<ExpandCase> {};

TEST_P(TarnokExpandCase, ExpandsToExactlyTheSizeFieldsBytes) {
    ScratchDir scratch(GetParam().name);
    WriteBytes(scratch / "in", GetParam().file);
    const TarnokOutcome r = RunTarnok(scratch, {scratch / "in", scratch / "out", "E"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(ReadBytes(scratch / "out"), GetParam().expanded);
}

INSTANTIATE_TEST_SUITE_P(Tarnok, TarnokExpandCase, testing::ValuesIn(kExpandCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(TarnokCli, BadTableExitsOneSilentlyAndKeepsTheFinishedPieces) {
    ScratchDir scratch("badtable");
    BitWriter w;
    PutBlock(w, WideLitlenLengths(), WidePositionLengths(),
             std::vector<Token>(9000, Token{0x5A, 0}));
    w.Put(16, 1);
    w.Put(5, 1);
    w.Put(3, 1); // a pre-tree with one length 1: under-full
    WriteBytes(scratch / "in", WithSizeField(20000, w.Bytes()));
    const TarnokOutcome r = RunTarnok(scratch, {scratch / "in", scratch / "out", "E"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadBytes(scratch / "out"), std::vector<uint8_t>(8192, 0x5A));
}

TEST(TarnokCli, MissingInputIsAnEmptyInput) {
    ScratchDir scratch("missing");
    EXPECT_EQ(RunTarnok(scratch, {scratch / "nothing", scratch / "expanded", "E"}).exit_code, 0);
    EXPECT_TRUE(std::filesystem::exists(scratch / "expanded"));
    EXPECT_EQ(ReadBytes(scratch / "expanded"), std::vector<uint8_t>{});
    EXPECT_EQ(RunTarnok(scratch, {scratch / "nothing", scratch / "compressed"}).exit_code, 0);
    EXPECT_EQ(ReadBytes(scratch / "compressed"), std::vector<uint8_t>(11, 0));
}

TEST(TarnokCli, FolderAsInputExpandsAsAnEmptyInput) {
    ScratchDir scratch("folder");
    std::filesystem::create_directory(scratch / "folder");
    EXPECT_EQ(RunTarnok(scratch, {scratch / "folder", scratch / "expanded", "E"}).exit_code, 0);
    EXPECT_TRUE(std::filesystem::exists(scratch / "expanded"));
    EXPECT_EQ(ReadBytes(scratch / "expanded"), std::vector<uint8_t>{});
}

TEST(TarnokCli, OutputThatCannotBeCreatedStillExitsZero) {
    ScratchDir scratch("noout");
    WriteBytes(scratch / "in", kAbcFile);
    EXPECT_EQ(RunTarnok(scratch, {scratch / "in", scratch / "no/such/dir/out", "E"}).exit_code, 0);
    EXPECT_EQ(RunTarnok(scratch, {scratch / "in", scratch / "no/such/dir/out"}).exit_code, 0);
}

TEST(TarnokCli, CorruptStreamExitsOneWhetherOrNotTheOutputCanBeCreated) {
    // The bad table comes in the second block, after a piece that would have been written.
    ScratchDir scratch("corrupt");
    BitWriter w;
    PutBlock(w, WideLitlenLengths(), WidePositionLengths(),
             std::vector<Token>(9000, Token{0x5A, 0}));
    w.Put(16, 1);
    w.Put(5, 1);
    w.Put(3, 1);
    WriteBytes(scratch / "in", WithSizeField(20000, w.Bytes()));
    for (const char* out : {"out", "no/such/dir/out"}) {
        const TarnokOutcome r = RunTarnok(scratch, {scratch / "in", scratch / out, "E"});
        EXPECT_EQ(r.exit_code, 1) << out;
        EXPECT_EQ(r.out + r.err, "") << out;
    }
}

// Compress needs the input's length for the size field first: only a regular file has one.
// Refused before the output is created; timeout ends a run that would never finish.
TEST(TarnokCli, CompressRefusesAnInputThatIsNotARegularFile) {
    ScratchDir scratch("special");
    std::filesystem::create_directory(scratch / "folder");
    ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
    for (const std::string& in : {std::string("/dev/zero"), std::string("/dev/urandom"),
                                  scratch / "fifo", scratch / "folder"}) {
        const TarnokOutcome r = RunTarnok(scratch, {in, scratch / "out"}, "timeout 20");
        EXPECT_EQ(r.exit_code, 1) << in;
        EXPECT_EQ(r.out, "Input is not a regular file\r\n") << in;
        EXPECT_FALSE(std::filesystem::exists(scratch / "out")) << in;
    }
    // Through a symbolic link a regular file is still one.
    WriteBytes(scratch / "abc", kAbc);
    std::filesystem::create_symlink(scratch / "abc", scratch / "link");
    EXPECT_EQ(RunTarnok(scratch, {scratch / "link", scratch / "out"}).exit_code, 0);
    EXPECT_EQ(ReadBytes(scratch / "out"), kAbcFile);
}

// An output that is the input, by the same name or through a hard or symbolic link, would be
// truncated before it is read: refused, the file untouched, in both modes.
TEST(TarnokCli, OutputThatIsTheInputIsRefusedAndLeftUntouched) {
    ScratchDir scratch("same");
    WriteBytes(scratch / "x", kAbcFile);
    std::filesystem::create_hard_link(scratch / "x", scratch / "hard");
    std::filesystem::create_symlink(scratch / "x", scratch / "soft");
    for (const char* out : {"x", "hard", "soft"}) {
        for (const bool expand : {false, true}) {
            std::vector<std::string> args = {scratch / "x", scratch / out};
            if (expand) args.push_back("E");
            const TarnokOutcome r = RunTarnok(scratch, args);
            EXPECT_EQ(r.exit_code, 1) << out << expand;
            EXPECT_EQ(r.out, "Input and output are the same file\r\n") << out << expand;
            EXPECT_EQ(ReadBytes(scratch / "x"), kAbcFile) << out << expand;
        }
    }
    // A copy is another file.
    WriteBytes(scratch / "copy", kAbcFile);
    EXPECT_EQ(RunTarnok(scratch, {scratch / "x", scratch / "copy", "E"}).exit_code, 0);
    EXPECT_EQ(ReadBytes(scratch / "copy"), kAbc);
}

// A write the output refuses fails the run with exit 1: /dev/full, and a real file-size
// limit (SIGXFSZ would kill the run unreported; the write fails instead).
TEST(TarnokCli, WriteFailureExitsOne) {
    ScratchDir scratch("writefail");
    std::vector<uint8_t> big(300000);
    uint32_t x = 7;
    for (auto& b : big) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    WriteBytes(scratch / "big", big);
    ASSERT_EQ(RunTarnok(scratch, {scratch / "big", scratch / "big.lzh"}).exit_code, 0);
    const struct {
        std::vector<std::string> args;
        std::string prefix;
    } cases[] = {
        {{scratch / "big", "/dev/full"}, ""},
        {{scratch / "big.lzh", "/dev/full", "E"}, ""},
        {{scratch / "big", scratch / "limited"}, "prlimit --fsize=20000"},
        {{scratch / "big.lzh", scratch / "limited", "E"}, "prlimit --fsize=20000"},
    };
    for (const auto& c : cases) {
        const TarnokOutcome r = RunTarnok(scratch, c.args, c.prefix);
        EXPECT_EQ(r.exit_code, 1) << c.args[1] << c.args.size();
        EXPECT_EQ(r.out, "Couldn't write the output file\r\n") << c.args[1] << c.args.size();
    }
    EXPECT_EQ(RunTarnok(scratch, {scratch / "big.lzh", scratch / "back", "E"}).exit_code, 0);
    EXPECT_EQ(ReadBytes(scratch / "back"), big);
}

} // namespace
