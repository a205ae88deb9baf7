// ovix-play's command line and its mappings onto the engine's settings.
#include "cli/mappings.h"
#include "cli/options.h"
#include "cli/position.h"
#include "cli/statusline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

struct BadCase {
    std::vector<std::string> args;
};

class RefusedCommandLine : public ::testing::TestWithParam<BadCase> {};

// Checks only that there is some message; UsageErrorsNameTheOption compares the wording.
TEST_P(RefusedCommandLine, IsAUsageError) {
    const ParseResult r = ParseOptions(GetParam().args);
    EXPECT_EQ(r.status, ParseStatus::UsageError);
    EXPECT_FALSE(r.error.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Values, RefusedCommandLine,
    ::testing::Values(
        BadCase{{"--bogus"}}, BadCase{{"-x"}}, BadCase{{"--wav"}}, BadCase{{"-o"}},
        BadCase{{"--wav="}}, BadCase{{"--format", "16bit"}}, BadCase{{"--format", "16BIT/STEREO"}},
        BadCase{{"--rate", "7999"}}, BadCase{{"--rate", "96001"}}, BadCase{{"--rate", "-44100"}},
        BadCase{{"--rate", "44100.0"}}, BadCase{{"--rate", "44k"}}, BadCase{{"--rate", ""}},
        BadCase{{"--speed", "2.1"}}, BadCase{{"--speed", "-0.1"}}, BadCase{{"--speed", "1.25"}},
        BadCase{{"--speed", "1."}}, BadCase{{"--speed", ".5"}}, BadCase{{"--speed", "x"}},
        BadCase{{"--speed", "0", "--wav", "a.wav"}}, BadCase{{"--wav", "a.wav", "--speed=0.0"}},
        BadCase{{"--pan", "lr"}}, BadCase{{"--pan", "lrcl"}}, BadCase{{"--pan", "lrx"}},
        BadCase{{"--mute", ""}}, BadCase{{"--mute", "D"}}, BadCase{{"--mute", "A1"}},
        BadCase{{"--volume", "256"}}, BadCase{{"--volume", "-1"}}, BadCase{{"--volume", "1e2"}},
        BadCase{{"--device", ""}}, BadCase{{"--quiet=yes"}}, BadCase{{"--info=1"}},
        BadCase{{"--length", "0", "--wav", "a.wav"}}, BadCase{{"--end", "0f", "--wav", "a.wav"}},
        BadCase{{"--fade", "60.02", "--wav", "a.wav"}}, BadCase{{"--start", "x", "--wav", "a"}},
        BadCase{{"--json", "a.psg"}}));

// Speed and volume are stored negated, the speed in tenths: -10 is speed 1.0 and -255 is volume
// 255. The mask 0xA6 is that of --pan lrc.
TEST(CommandLine, DefaultsAreTheDialogsDefaults) {
    const ParseResult r = ParseOptions({});
    ASSERT_EQ(r.status, ParseStatus::Run);
    const PlayOptions& o = r.options;
    EXPECT_TRUE(o.files.empty());
    EXPECT_TRUE(o.wavpath.empty());
    EXPECT_STREQ(kOutputFormats[o.format].name, "16bit/stereo");
    EXPECT_EQ(o.rate, 44100);
    EXPECT_EQ(o.m_speed, -10);
    EXPECT_EQ(o.m_volume, -255);
    EXPECT_EQ(PanChannelMask(o.pan), 0xA6u);
    EXPECT_FALSE(o.info);
    EXPECT_FALSE(o.quiet);
}

// Pan and mute letters are taken in either case, while format names are not: 16BIT/STEREO is among
// the refused values. Speed 0.5 is stored as -5.
TEST(CommandLine, AcceptsEveryOptionInBothSpellings) {
    const ParseResult r = ParseOptions({"-o",     "out.wav",   "--format=8bit/mono",
                                        "--rate", "8000",      "--speed",
                                        "0.5",    "--pan=CCR", "--mute",
                                        "a",      "--mute=C",  "--volume",
                                        "0",      "--device",  "null",
                                        "-q",     "--info",    "a.psg",
                                        "--",     "--rate"});
    // Stops here on a refusal, since the checks below mean something only for a command line that
    // was accepted.
    ASSERT_EQ(r.status, ParseStatus::Run) << r.error;
    const PlayOptions& o = r.options;
    EXPECT_EQ(o.wavpath, "out.wav");
    EXPECT_STREQ(kOutputFormats[o.format].name, "8bit/mono");
    EXPECT_EQ(o.rate, 8000);
    EXPECT_EQ(o.m_speed, -5);
    EXPECT_EQ(o.pan[0], Pan::Centre);
    EXPECT_EQ(o.pan[2], Pan::Right);
    EXPECT_FALSE(o.channelon[0]);
    EXPECT_TRUE(o.channelon[1]);
    EXPECT_FALSE(o.channelon[2]); // --mute adds up
    EXPECT_EQ(o.m_volume, 0);
    EXPECT_EQ(o.device, "null");
    EXPECT_TRUE(o.quiet);
    EXPECT_TRUE(o.info);
    EXPECT_EQ(o.files, (std::vector<std::string>{"a.psg", "--rate"})); // after "--": names
}

// The conventions of GNU tools: bundled short options, unambiguous prefixes of long ones.
TEST(CommandLine, ShortOptionsBundleAndLongOnesTakeUnambiguousPrefixes) {
    // In -qo the q takes no value, so o is read from the same word and, with nothing left in it,
    // takes the next argument. File names may stand between options and keep their order.
    const ParseResult r =
        ParseOptions({"a.psg", "-qo", "out.wav", "--vol=7", "--ra", "8000", "--sp=0.5", "b.pl"});
    ASSERT_EQ(r.status, ParseStatus::Run) << r.error;
    EXPECT_TRUE(r.options.quiet);
    EXPECT_EQ(r.options.wavpath, "out.wav");
    EXPECT_EQ(r.options.m_volume, -7);
    EXPECT_EQ(r.options.rate, 8000);
    EXPECT_EQ(r.options.m_speed, -5);
    EXPECT_EQ(r.options.files, (std::vector<std::string>{"a.psg", "b.pl"}));
    EXPECT_EQ(ParseOptions({"-qoout.wav"}).options.wavpath, "out.wav"); // value glued on
    EXPECT_EQ(ParseOptions({"-V"}).status, ParseStatus::Version);
    EXPECT_EQ(ParseOptions({"-qV"}).status, ParseStatus::Version);
    // A lone "-" is a file name, while "--" only ends the options and is not kept.
    EXPECT_EQ(ParseOptions({"-", "--"}).options.files, std::vector<std::string>{"-"});
}

// A prefix that was resolved is reported by its full name, as --qui=yes gives '--quiet'. An
// unknown option is shown as typed, without its "=value", and from a bundle such as -qx only the
// bad letter is named.
TEST(CommandLine, UsageErrorsNameTheOption) {
    const struct {
        std::vector<std::string> args;
        std::string error;
    } kCases[] = {
        {{"--v", "1"}, "unknown or ambiguous option '--v'"}, // --volume or --version
        {{"--bogus=1"}, "unknown or ambiguous option '--bogus'"},
        {{"-qx"}, "unknown option '-x'"},
        {{"-q", "-o"}, "option '-o' needs a value"},
        {{"--rate"}, "option '--rate' needs a value"},
        {{"--qui=yes"}, "option '--quiet' takes no value"},
        {{"--ra", "1"}, "bad value for --rate: '1'"},
    };
    for (const auto& c : kCases) {
        const ParseResult r = ParseOptions(c.args);
        EXPECT_EQ(r.status, ParseStatus::UsageError) << c.args[0];
        EXPECT_EQ(r.error, c.error) << c.args[0];
    }
}

// A frame is 1/50 s, and a time inside a frame is rounded down to it: 0.039 s is 1.95 frames and
// gives 1, and 4:05.123 is 245.123 s or 12256.15 frames and gives 12256. A number ending in f is
// the frame count itself.
TEST(Positions, EachSpellingGivesTheFrameItFallsIn) {
    const struct {
        const char* text;
        uint64_t frames;
    } kGood[] = {{"0", 0},       {"750f", 750},   {"0f", 0},           {"12", 600},
                 {"12.5", 625},  {"0.019", 0},    {"0.02", 1},         {"0.039", 1},
                 {"1:00", 3000}, {"0:07.5", 375}, {"4:05.123", 12256}, {"120:00", 360000}};
    for (const auto& c : kGood) {
        // 99 is none of the expected results, so a parser that returns true without setting frames
        // fails, also where 0 is due.
        uint64_t frames = 99;
        EXPECT_TRUE(ParsePosition(c.text, frames)) << c.text;
        EXPECT_EQ(frames, c.frames) << c.text;
    }
    // The rules behind these: at most three decimals with a digit on both sides of the point, two
    // digits below 60 after the colon, no hours, no sign, no blanks, no fraction of a frame. The
    // last one is refused for its size.
    for (const char* bad : {"", "f", "-1", "1.", ".5", "1.2345", "1:5", "1:60", "1:05:00", "1:5.0",
                            "1m", "1e3", "12 ", " 12", "0x10", "1.5f", "99999999999999"}) {
        uint64_t frames = 0;
        EXPECT_FALSE(ParsePosition(bad, frames)) << bad;
    }
    // 2314 frames of 20 ms are 46280 ms. Minutes run on past 59 instead of turning into hours, as
    // ParsePosition also reads them.
    EXPECT_EQ(FormatPosition(2314), "0:46.280");
    EXPECT_EQ(FormatPosition(360001), "120:00.020");
}

TEST(CommandLine, EdgeValuesOfEachRangeAreAccepted) {
    struct Case {
        std::vector<std::string> args;
        int32_t rate, m_speed, m_volume;
    };
    const Case cases[] = {
        {{"--rate", "8000"}, 8000, -10, -255},
        {{"--rate", "96000"}, 96000, -10, -255},
        {{"--rate", "22050"}, 22050, -10, -255},
        {{"--speed", "0"}, 44100, 0, -255},
        {{"--speed", "2.0"}, 44100, -20, -255},
        {{"--speed", "0.1"}, 44100, -1, -255},
        {{"--speed", "1.50"}, 44100, -15, -255},
        {{"--volume", "255"}, 44100, -10, -255},
        {{"--volume", "1"}, 44100, -10, -1},
        {{"--rate=48000", "--rate=44100"}, 44100, -10, -255},
    };
    for (const Case& c : cases) {
        const ParseResult r = ParseOptions(c.args);
        ASSERT_EQ(r.status, ParseStatus::Run) << c.args[0] << " " << r.error;
        EXPECT_EQ(r.options.rate, c.rate);
        EXPECT_EQ(r.options.m_speed, c.m_speed);
        EXPECT_EQ(r.options.m_volume, c.m_volume);
    }
}

TEST(CommandLine, SpeedZeroIsAcceptedWhenPlaying) {
    EXPECT_EQ(ParseOptions({"--speed", "0.0", "a.psg"}).status, ParseStatus::Run);
}

// Help also wins over a --version that follows it.
TEST(CommandLine, HelpAndVersionWinOverFiles) {
    EXPECT_EQ(ParseOptions({"a.psg", "--help"}).status, ParseStatus::Help);
    EXPECT_EQ(ParseOptions({"-h", "--version"}).status, ParseStatus::Help);
    EXPECT_EQ(ParseOptions({"--version", "a.psg"}).status, ParseStatus::Version);
}

// Looks for each option together with its placeholder, so renaming either in the text means
// changing this list. TheUsageTextNamesEveryOptionTheParserTakes works from the parser's table
// instead.
TEST(CommandLine, UsageTextNamesEveryOption) {
    const std::string usage = kUsageText;
    for (const char* opt :
         {"-o, --wav FILE", "--format F", "--rate HZ", "--speed X", "--pan XYZ", "--mute CH",
          "--volume N", "--device NAME", "--info", "-q, --quiet", "-h, --help", "-V, --version",
          "--start POS", "--length DUR", "--end POS", "--fade S", "--json"})
        EXPECT_NE(usage.find(opt), std::string::npos) << opt;
    // rfind from position 0 can match only there, so this asks whether the text starts with the
    // synopsis.
    EXPECT_EQ(usage.rfind("ovix-play [options] [FILE...]", 0), 0u);
}

// The high four bits are the left side and the low four the right, with A, B and C at 0x80, 0x40,
// 0x20 and at 0x08, 0x04, 0x02. So lrc is 0x80 for A, 0x04 for B and 0x22 for C in the centre,
// together 0xA6. Muting clears a channel on both sides: without B, 0xA2 is left.
TEST(PanMapping, LettersGiveTheDialogsMaskBits) {
    struct Case {
        const char* pan;
        const char* mute;
        uint32_t mask;
    };
    const Case cases[] = {
        {"lrc", "", 0xA6},   {"ccc", "", 0xEE},  {"lll", "", 0xE0},    {"rrr", "", 0x0E},
        {"ccc", "AB", 0x22}, {"lrc", "B", 0xA2}, {"lrc", "ABC", 0x00}, {"rlc", "C", 0x48},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--pan", c.pan};
        // An empty mute leaves the option out, because --mute with an empty value is a usage
        // error.
        if (*c.mute != 0) args.insert(args.end(), {"--mute", c.mute});
        const ParseResult r = ParseOptions(args);
        ASSERT_EQ(r.status, ParseStatus::Run);
        EXPECT_EQ(ApplyChannelSwitches(PanChannelMask(r.options.pan), r.options.channelon), c.mask)
            << c.pan << " mute " << c.mute;
    }
}

// The word holds the same 16 bits twice, with the volume in the high byte of each half and 0xFF in
// the low one. Volume 128 gives 0x80FF in both halves, and volume 0 gives 0x00FF, not 0.
TEST(VolumeMapping, SliderPositionsGiveTheDeviceWord) {
    struct Case {
        const char* volume;
        uint32_t word;
    };
    for (const Case& c : {Case{"255", 0xFFFFFFFFu}, Case{"128", 0x80FF80FFu},
                          Case{"0", 0x00FF00FFu}, Case{"1", 0x01FF01FFu}}) {
        const ParseResult r = ParseOptions({"--volume", c.volume});
        ASSERT_EQ(r.status, ParseStatus::Run);
        EXPECT_EQ(VolumeWord(r.options.m_volume), c.word) << c.volume;
    }
}

TEST(SpeedMapping, TenthsGiveTheSlidersSpeedFactor) {
    struct Case {
        const char* speed;
        double factor;
    };
    // -m_speed * 0.1 in double precision: 0.3 is 3 * 0.1, not the literal 0.3.
    for (const Case& c : {Case{"2.0", 2.0}, Case{"1", 1.0}, Case{"0", 0.0}, Case{"0.1", 0.1},
                          Case{"0.3", 3 * 0.1}, Case{"1.5", 15 * 0.1}}) {
        const ParseResult r = ParseOptions({"--speed", c.speed});
        ASSERT_EQ(r.status, ParseStatus::Run);
        // An exact comparison of doubles: 3 / 10.0 in place of 3 * 0.1 would differ in the last
        // bit and fail.
        EXPECT_EQ(SpeedFactor(r.options.m_speed), c.factor) << c.speed;
    }
}

// The parsed format is an index into kOutputFormats. Going through the name keeps the test
// independent of the order of that table.
TEST(FormatMapping, NamesGiveSampleSizeAndChannels) {
    struct Case {
        const char* name;
        int32_t bits16, stereo;
    };
    for (const Case& c : {Case{"16bit/stereo", 1, 1}, Case{"16bit/mono", 1, 0},
                          Case{"8bit/stereo", 0, 1}, Case{"8bit/mono", 0, 0}}) {
        const ParseResult r = ParseOptions({"--format", c.name});
        ASSERT_EQ(r.status, ParseStatus::Run);
        EXPECT_EQ(kOutputFormats[r.options.format].bits16, c.bits16) << c.name;
        EXPECT_EQ(kOutputFormats[r.options.format].stereo, c.stereo) << c.name;
    }
}

// The bar has 20 cells of 5 percent each, so 50 percent fills 10. A percentage above 100 is shown
// as 100, and the number is right-aligned to three places so that the time does not move.
TEST(StatusLine, ShowsTextBarPercentAndTime) {
    EXPECT_EQ(FormatStatusLine("demo.psg", 50, 83, 80),
              "Now Playing: demo.psg [##########..........]  50%  1:23");
    EXPECT_EQ(FormatStatusLine("x", 250, 0, 80),
              "Now Playing: x [####################] 100%  0:00");
}

// Around the text stand 13 characters before it and 34 after it, as counted in the 50 percent line
// above. A width of 60 leaves 13 for the text, which is "...a/song.psg": the end of the name
// survives. A width of 10 is less than the fixed parts alone need, and the line must still fit.
TEST(StatusLine, LongTextIsCutAtItsFrontToFitTheWidth) {
    const std::string line = FormatStatusLine(std::string(200, 'a') + "/song.psg", 0, 5, 60);
    EXPECT_EQ(line.size(), 60u);
    EXPECT_NE(line.find("...a"), std::string::npos);
    EXPECT_NE(line.find("/song.psg ["), std::string::npos);
    EXPECT_LE(FormatStatusLine("abc", 0, 0, 10).size(), 10u);
}

} // namespace

// --help names every option of the parser's own table (a new one cannot be left out), as
// "--name" at a word's end.
TEST(CommandLine, TheUsageTextNamesEveryOptionTheParserTakes) {
    const std::string help = kUsageText;
    const std::vector<std::string> names = LongOptionNames();
    // Names some options outright, so that an empty or shortened table cannot pass by giving the
    // loop below nothing to check.
    for (const char* wanted : {"loop", "quality", "chip", "start", "fade", "json"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
    for (const std::string& name : names) {
        bool found = false;
        // The search goes on after a hit that is only the beginning of a longer option, until one
        // ends where the name ends or the text runs out.
        for (size_t at = help.find("--" + name); at != std::string::npos && !found;
             at = help.find("--" + name, at + 1)) {
            const size_t after = at + 2 + name.size();
            // The test for the end of the text comes first and keeps help[after] in range. The
            // cast is needed because isalnum is undefined for negative char values.
            found = after == help.size() ||
                    !(std::isalnum(static_cast<unsigned char>(help[after])) || help[after] == '-');
        }
        EXPECT_TRUE(found) << "--" << name << " is not in --help";
    }
}
