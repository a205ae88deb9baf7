// The REGEDIT4 text: what each line form reads as, what is kept as it was, and that a written
// hive reads back unchanged.
#include "platform/registry/hive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hive::Hive;
using hive::ParseHive;
using hive::SerialiseHive;
using hive::Value;

// Checks the conversion between REGEDIT4 text and the in-memory Hive, with no file on disk. Text
// goes through ParseHive, the result is looked at with KeyValues or KeyExists, and SerialiseHive
// turns it back into text, which several tests parse once more and compare. Two tables of cases
// drive the value forms: one goes from a line to a value, the other from a value to text and back.
// The tests share no state; each builds its own Hive.
constexpr const char* kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindlemark\\Ovix";

// The length comes from the view, so zero bytes inside a std::string of given length are kept,
// while a plain literal ends at its first zero.
std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

Hive WithValue(DWORD type, std::string_view data, std::string name = "v") {
    Hive h;
    hive::SetValue(h, kKey, Value{std::move(name), type, Bytes(data)});
    return h;
}

// The line is given without its newline, which the test adds. The data is a std::string so that
// bytes holding zeros can be given with a length.
struct LineCase {
    const char* line;
    const char* name;
    DWORD type;
    std::string data;
};

class ValueLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ValueLine, ReadsAsNameTypeAndBytes) {
    const LineCase& c = GetParam();
    Hive h = ParseHive(std::string("REGEDIT4\n\n[") + kKey + "]\n" + c.line + "\n");
    std::vector<Value> values = hive::KeyValues(h, kKey);
    // Stops the test here, as values[0] below needs an element.
    ASSERT_EQ(values.size(), 1u) << c.line;
    EXPECT_EQ(values[0].name, c.name);
    EXPECT_EQ(values[0].type, c.type);
    EXPECT_EQ(values[0].data, Bytes(c.data));
}

// A dword is held low byte first: 00000020 becomes the bytes 20 00 00 00, and a short DWORD:1 is
// filled up to 01 00 00 00. A lone hex digit is a byte, so 7 reads as 07. Quoted text gets no
// closing zero, while hex(1) keeps the one it spells out. In the last case the backslash joins the
// next line and its leading blanks are skipped, giving 01 02 03 04.
INSTANTIATE_TEST_SUITE_P(
    Forms, ValueLine,
    ::testing::Values(
        LineCase{R"("volume"="-255")", "volume", REG_SZ, "-255"},
        LineCase{R"("filename"="")", "filename", REG_SZ, ""},
        LineCase{R"("a\"b"="c:\\x\"y")", "a\"b", REG_SZ, "c:\\x\"y"},
        LineCase{R"(@="default")", "", REG_SZ, "default"},
        LineCase{R"("n" = "spaced")", "n", REG_SZ, "spaced"},
        LineCase{"\"crlf\"=\"x\"\r", "crlf", REG_SZ, "x"},
        LineCase{"\"d\"=dword:00000020", "d", REG_DWORD, std::string("\x20\0\0\0", 4)},
        LineCase{"\"d\"=DWORD:1", "d", REG_DWORD, std::string("\1\0\0\0", 4)},
        LineCase{"\"b\"=hex:00,ff,7", "b", REG_BINARY, std::string("\0\xff\x07", 3)},
        LineCase{"\"e\"=hex:", "e", REG_BINARY, ""},
        LineCase{"\"s\"=hex(1):6f,6e,00", "s", REG_SZ, std::string("on\0", 3)},
        LineCase{"\"m\"=hex(7):61,00,00", "m", REG_MULTI_SZ, std::string("a\0\0", 3)},
        LineCase{"\"q\"=hex(b):01,02,03,04,05,06,07,08", "q", REG_QWORD, "\1\2\3\4\5\6\7\x08"},
        LineCase{"\"long\"=hex:01,02,\\\n  03,04", "long", REG_BINARY, "\1\2\3\4"}));

// Lines this reader does not understand stay in the file exactly, in their place.
TEST(HiveText, LinesNotUnderstoodAreKeptAsTheyWere) {
    // Each odd line stands for another way to be opaque: a comment, a bad escape, a deletion, raw
    // bytes, bad hex digits, a deleted key and an unknown root. The lines under the last two
    // headers must stay opaque with them, or "inside" and "y" would turn up as values of some key.
    const std::string text = std::string("REGEDIT4\n"
                                         "; a comment before any key\n"
                                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindlemark\\Ovix]\n"
                                         "\"volume\"=\"-100\"\n"
                                         "\"path\"=\"c:\\dir\"\n" // lone backslash: not ours
                                         "\"gone\"=-\n"
                                         "garbage \x01\xff line\r\n"
                                         "\"bad\"=hex:zz,\\\n"
                                         "\n"
                                         "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Old]\n"
                                         "\"inside\"=\"an opaque key\"\n"
                                         "[NOT_A_ROOT\\x]\n"
                                         "\"y\"=\"z\"\n");
    Hive h = ParseHive(text);
    std::string out = SerialiseHive(h);
    for (const char* kept : {"; a comment before any key\n", "\"path\"=\"c:\\dir\"\n",
                             "\"gone\"=-\n", "garbage \x01\xff line\r\n", "\"bad\"=hex:zz,\\\n",
                             "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Old]\n\"inside\"=\"an opaque key\"\n",
                             "[NOT_A_ROOT\\x]\n\"y\"=\"z\"\n"})
        EXPECT_NE(out.find(kept), std::string::npos) << kept;
    std::vector<Value> values = hive::KeyValues(h, kKey);
    ASSERT_EQ(values.size(), 1u); // only "volume" is a value
    EXPECT_EQ(values[0].name, "volume");
    // The header with a minus is kept as text and makes no key.
    EXPECT_FALSE(hive::KeyExists(h, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Old"));
    // The written text must parse to an equal hive, so one load and save does not change what the
    // next load sees.
    EXPECT_EQ(ParseHive(out), h);
}

// Found by fuzzing: a broken continuation line, a blank line, then a line of hex digits. With
// the blank line dropped on writing, the next read joined the two into a value.
TEST(HiveText, ABlankLineEndsAContinuationForGood) {
    // Without the line of two blanks, the 6 would follow the backslash directly and "b" would read
    // as the bytes 00 06. The blank line ends the join, so neither line is a value.
    const std::string text = "REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"b\"=hex:00,\\\r\n  \n6\n";
    Hive h = ParseHive(text);
    EXPECT_TRUE(hive::KeyValues(h, "HKEY_CURRENT_USER\\x").empty());
    std::string out = SerialiseHive(h);
    EXPECT_NE(out.find("\"b\"=hex:00,\\\r\n  \n6\n"), std::string::npos) << out;
    EXPECT_EQ(ParseHive(out), h);
}

// Lines that a broken joined value took in are read on their own and never start a join of
// their own: joining again from each would cost quadratic time on a run of broken lines. So a
// plain value after a broken line still reads, a hex value continued from inside the run does
// not, and either way every line is written back as it was.
TEST(HiveText, LinesOfABrokenValueAreReadOnTheirOwn) {
    // The join from "a" runs over "b" to 02 and fails on zz. Read on their own, "b" may not start
    // a join and 02 is no value, so all three stay text. The join from "c" takes in only "d",
    // which is a whole value by itself. "e" lies outside any broken run, so it joins 04 and gives
    // the bytes 03 04.
    const std::string text = "REGEDIT4\n[HKEY_CURRENT_USER\\x]\n"
                             "\"a\"=hex:zz,\\\n"
                             "\"b\"=hex:01,\\\n"
                             "02\n"
                             "\"c\"=hex:zz,\\\n"
                             "\"d\"=\"text\"\n"
                             "\"e\"=hex:03,\\\n"
                             "04\n";
    Hive h = ParseHive(text);
    std::vector<Value> values = hive::KeyValues(h, "HKEY_CURRENT_USER\\x");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], (Value{"d", REG_SZ, Bytes("text")}));
    EXPECT_EQ(values[1], (Value{"e", REG_BINARY, Bytes(std::string("\x03\x04", 2))}));
    std::string out = SerialiseHive(h);
    EXPECT_NE(out.find("\"a\"=hex:zz,\\\n\"b\"=hex:01,\\\n02\n\"c\"=hex:zz,\\\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(ParseHive(out), h);
}

TEST(HiveText, WritesTheExportFormat) {
    Hive h;
    hive::SetValue(h, kKey, Value{"volume", REG_SZ, Bytes("-255")});
    hive::SetValue(h, kKey, Value{"", REG_SZ, Bytes("q\"b\\")});
    hive::SetValue(h, kKey, Value{"d", REG_DWORD, Bytes(std::string("\x20\0\0\x80", 4))});
    hive::SetValue(h, kKey, Value{"b", REG_BINARY, Bytes(std::string("\0\xab", 2))});
    hive::SetValue(h, kKey, Value{"s0", REG_SZ, Bytes(std::string("on\0", 3))});
    EXPECT_EQ(SerialiseHive(h), "REGEDIT4\n"
                                "\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindlemark\\Ovix]\n"
                                "\"volume\"=\"-255\"\n"
                                "@=\"q\\\"b\\\\\"\n"
                                "\"d\"=dword:80000020\n"
                                "\"b\"=hex:00,ab\n"
                                "\"s0\"=hex(1):6f,6e,00\n");
}

struct AwkwardCase {
    const char* what;
    std::string data;
    bool quoted; // written between quotes rather than as hex(1)
};

class AwkwardText : public ::testing::TestWithParam<AwkwardCase> {};

// The name holds a quote and a backslash in every case, so its escaping is tested with both data
// forms.
TEST_P(AwkwardText, ComesBackByteForByte) {
    const AwkwardCase& c = GetParam();
    Hive h = WithValue(REG_SZ, c.data, "n\"a\\me");
    std::string text = SerialiseHive(h);
    // Both sides are booleans: no hex(1) in the text must mean that the case expects quotes.
    EXPECT_EQ(text.find("hex(1):") == std::string::npos, c.quoted) << text;
    Hive back = ParseHive(text);
    EXPECT_EQ(back, h);
    // Writing the parsed hive again must give the same text, so repeated saves do not drift.
    EXPECT_EQ(SerialiseHive(back), text);
}

// A line feed or carriage return inside quotes would be mixed up with the end of the line. The
// other unquoted cases are a zero byte and bytes that are not valid UTF-8: e9 alone, the overlong
// c0 af, and e2 82, which lacks its third byte.
INSTANTIATE_TEST_SUITE_P(Bytes, AwkwardText,
                         ::testing::Values(AwkwardCase{"quotes", "say \"hi\"", true},
                                           AwkwardCase{"backslashes", "c:\\music\\\\", true},
                                           AwkwardCase{"utf8", "tune \xc3\xa9t\xc3\xa9.psg", true},
                                           AwkwardCase{"newline", "two\nlines", false},
                                           AwkwardCase{"carriage return", "cr\r", false},
                                           AwkwardCase{"latin1", "caf\xe9", false},
                                           AwkwardCase{"overlong", "\xc0\xaf", false},
                                           AwkwardCase{"truncated utf8", "\xe2\x82", false},
                                           AwkwardCase{"nul", std::string("a\0b", 3), false}),
                         [](const ::testing::TestParamInfo<AwkwardCase>& param) {
                             std::string n = param.param.what;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "carriage return" becomes carriage_return.
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

// Only the deepest key has a header; its parents are found through it, whatever the case of the
// letters. A match must end at a whole path part: "Brindle" begins "Brindlemark" but is no key.
TEST(HiveText, ParentKeysExistThroughTheirChildren) {
    Hive h = ParseHive(std::string("REGEDIT4\n[") + kKey + "]\n");
    EXPECT_TRUE(hive::KeyExists(h, "hkey_local_machine\\software"));
    EXPECT_TRUE(hive::KeyExists(h, kKey));
    EXPECT_FALSE(hive::KeyExists(h, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindle"));
    EXPECT_FALSE(hive::KeyExists(h, "HKEY_CURRENT_USER"));
}

// "volume" matches "Volume" first, so that entry takes the data 9 and keeps its place and
// spelling. The later duplicate "VOLUME" still holds 3, and the count stays at three because
// nothing is appended.
TEST(HiveText, SettingAValueReplacesTheFirstOfAnyCaseInPlace) {
    Hive h = ParseHive(std::string("REGEDIT4\n[") + kKey +
                       "]\n\"Volume\"=\"1\"\n\"speed\"=\"2\"\n\"VOLUME\"=\"3\"\n");
    hive::SetValue(h, kKey, Value{"volume", REG_SZ, Bytes("9")});
    std::vector<Value> values = hive::KeyValues(h, kKey);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], (Value{"Volume", REG_SZ, Bytes("9")}));
    EXPECT_EQ(values[2], (Value{"VOLUME", REG_SZ, Bytes("3")}));
}

} // namespace
