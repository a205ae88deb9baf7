// The dialog's twelve settings: first start, what stored texts turn into, and saving.
#include "ui/settings/dialog_settings.h"

#include "tests/registry/temp_config.h"
#include "ui/settings/settings_store.h"

#include <functional>
#include <string>

namespace {

using DialogSettingsTest = TempConfig;

// Replaces the null that ReadSetting gives for a missing value with a marker text, so the tests
// can tell "not stored" from "stored as the empty text", and no std::string is built from null.
std::string Stored(const char* name) {
    const char* text = ReadSetting(name);
    return text == nullptr ? "<nothing>" : text;
}

// One restore on an empty configuration has two results, checked in turn: the returned struct
// holds the defaults, and the same defaults are now in the file as texts.
TEST_F(DialogSettingsTest, FirstStartGivesTheDefaultsAndStoresAllTwelve) {
    DialogSettings v = RestoreDialogSettings();
    EXPECT_EQ(v.filename, "");
    EXPECT_EQ(v.volume, -255);
    EXPECT_EQ(v.speed, -10);
    EXPECT_TRUE(v.channelA && v.channelB && v.channelC);
    EXPECT_EQ(v.frequency, 0);
    EXPECT_EQ(v.output, 0);
    EXPECT_EQ(v.balanceA, 0);
    EXPECT_EQ(v.balanceB, 2);
    EXPECT_EQ(v.balanceC, 1);
    EXPECT_EQ(v.maxpacket, 32);
    // The whole file is compared, so the order of the values, the spelling of their names and the
    // absence of any further line are fixed too. A setting added to those written at a first start
    // has to be added here.
    EXPECT_EQ(ReadHiveFile(), "REGEDIT4\n\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindlemark\\Ovix]\n"
                              "\"filename\"=\"\"\n"
                              "\"volume\"=\"-255\"\n"
                              "\"speed\"=\"-10\"\n"
                              "\"channelA\"=\"on\"\n"
                              "\"channelB\"=\"on\"\n"
                              "\"channelC\"=\"on\"\n"
                              "\"frequency\"=\"0\"\n"
                              "\"output\"=\"0\"\n"
                              "\"balanceA\"=\"0\"\n"
                              "\"balanceB\"=\"2\"\n"
                              "\"balanceC\"=\"1\"\n"
                              "\"maxpacket\"=\"32\"\n");
}

// One row of the table below: text is stored under name, the settings are restored, and field
// picks the member to compare with expected. The text in what becomes part of the test's name, so
// it must be unique and hold only letters, digits and underscores.
struct StoredCase {
    const char* what;
    const char* name;
    const char* text;
    // Returns int for bool members as well (true is 1, false is 0), so that one table serves both
    // kinds of setting.
    std::function<int(const DialogSettings&)> field;
    int expected;
};

// Takes the parameter through WithParamInterface because TempConfig is already a fixture;
// TestWithParam would bring in a second ::testing::Test base.
class StoredText : public TempConfig, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredText, IsAppliedAsTheControlsWould) {
    const StoredCase& c = GetParam();
    // Has to come before the restore, which would otherwise find nothing and store the default.
    WriteSetting(c.name, c.text);
    EXPECT_EQ(c.field(RestoreDialogSettings()), c.expected);
    // Correction happens in the returned struct only: maxpacket "0" restores as 1, yet the file
    // still says "0".
    EXPECT_EQ(Stored(c.name), c.text); // a stored text is never replaced at start-up
}

int ChannelB(const DialogSettings& v) {
    return v.channelB;
}
int Frequency(const DialogSettings& v) {
    return v.frequency;
}
int Output(const DialogSettings& v) {
    return v.output;
}
int Volume(const DialogSettings& v) {
    return v.volume;
}
int Speed(const DialogSettings& v) {
    return v.speed;
}
int BalanceC(const DialogSettings& v) {
    return v.balanceC;
}
int MaxPacket(const DialogSettings& v) {
    return v.maxpacket;
}
int Hq(const DialogSettings& v) {
    return v.hq;
}

// Channels and quality need the exact text: "On", "HQ" and " hq" all count as off. Frequency is
// compared as text as well, so "00" gives 1 although its number is 0. The others go through a
// number: "abc" is 0, " -100" is -100, "2x" is 2. Volume, speed and maxpacket are then pulled to
// the nearest limit (-300 to -255, -35 to -20, 5 to 0, 99999999 to 3000), while output and balance
// have no nearest choice and become -1, no selection (output 4, balance 3).
INSTANTIATE_TEST_SUITE_P(
    Texts, StoredText,
    ::testing::Values(StoredCase{"channel_on_exactly", "channelB", "on", ChannelB, 1},
                      StoredCase{"channel_capital_On_is_off", "channelB", "On", ChannelB, 0},
                      StoredCase{"channel_off", "channelB", "off", ChannelB, 0},
                      StoredCase{"frequency_0", "frequency", "0", Frequency, 0},
                      StoredCase{"frequency_1", "frequency", "1", Frequency, 1},
                      StoredCase{"frequency_x", "frequency", "x", Frequency, 1},
                      StoredCase{"frequency_minus_1", "frequency", "-1", Frequency, 1},
                      StoredCase{"frequency_00", "frequency", "00", Frequency, 1},
                      StoredCase{"output_3", "output", "3", Output, 3},
                      StoredCase{"output_4", "output", "4", Output, -1},
                      StoredCase{"output_minus_1", "output", "-1", Output, -1},
                      StoredCase{"volume_abc", "volume", "abc", Volume, 0},
                      StoredCase{"volume_below_range", "volume", "-300", Volume, -255},
                      StoredCase{"volume_in_range", "volume", " -100", Volume, -100},
                      StoredCase{"speed_minus_35", "speed", "-35", Speed, -20},
                      StoredCase{"speed_positive", "speed", "5", Speed, 0},
                      StoredCase{"balance_3", "balanceC", "3", BalanceC, -1},
                      StoredCase{"balance_2x", "balanceC", "2x", BalanceC, 2},
                      StoredCase{"maxpacket_64", "maxpacket", "64", MaxPacket, 64},
                      StoredCase{"maxpacket_0", "maxpacket", "0", MaxPacket, 1},
                      StoredCase{"maxpacket_huge", "maxpacket", "99999999", MaxPacket, 3000},
                      StoredCase{"quality_hq", "quality", "hq", Hq, 1},
                      StoredCase{"quality_capital_HQ", "quality", "HQ", Hq, 0},
                      StoredCase{"quality_padded", "quality", " hq", Hq, 0},
                      StoredCase{"quality_default", "quality", "default", Hq, 0},
                      StoredCase{"quality_empty", "quality", "", Hq, 0}),
    [](const ::testing::TestParamInfo<StoredCase>& param) { return param.param.what; });

// With no file to read and none that can be written, the restore still has to return usable
// values.
TEST_F(DialogSettingsTest, NoKeyAndUnwritableFolderGiveTheDefaults) {
    MakeConfigUnwritable();
    DialogSettings v = RestoreDialogSettings();
    // A default-constructed struct is the reference, so the initial values of its members and the
    // store's default texts must agree. Changing one of the two alone fails here.
    DialogSettings defaults;
    EXPECT_EQ(v.filename, defaults.filename);
    EXPECT_EQ(v.volume, defaults.volume);
    EXPECT_EQ(v.balanceB, defaults.balanceB);
    EXPECT_EQ(v.maxpacket, defaults.maxpacket);
    SaveSettings(v); // dropped quietly
    // Null shows that neither the restore's write of the defaults nor the save left anything
    // behind that a later read would find.
    EXPECT_EQ(ReadSetting("volume"), nullptr);
}

TEST_F(DialogSettingsTest, SavingTheDefaultsLeavesExactlyTheTwelveDefaultTexts) {
    // The comma operator runs the restore first, which fills the empty file with the defaults, and
    // then reads the file as the text to compare with.
    std::string before = (RestoreDialogSettings(), ReadHiveFile());
    // Goes from text to struct and back to text, so each value must be written exactly as its
    // default is spelt; "0" turned into "00", for example, would show as a difference.
    SaveSettings(RestoreDialogSettings());
    EXPECT_EQ(ReadHiveFile(), before);
}

// Uses values that differ from the defaults nearly throughout, so a setting the save forgot would
// show up as missing or wrong.
TEST_F(DialogSettingsTest, SaveWritesElevenValuesAndLeavesMaxpacket) {
    // Stored ahead of the save, with a number that is neither the default 32 nor the 7 put in the
    // struct below, so the 48 found afterwards can only be this one.
    WriteSetting("maxpacket", "48");
    DialogSettings v;
    // Holds backslashes and quotes, which have a meaning of their own in the quoted strings of the
    // file; they must come back unchanged.
    v.filename = "c:\\tunes\\\"odd\" name.psg";
    v.volume = -3;
    v.speed = -20;
    v.channelA = false;
    v.channelC = false;
    v.frequency = 1;
    v.output = -1;
    v.balanceA = 2;
    v.balanceB = -1;
    v.balanceC = 0;
    v.maxpacket = 7;
    SaveSettings(v);
    // Each row is a name and the text expected in the store. channelB is not set above, so its
    // "on" comes from the struct's default.
    const char* expected[][2] = {{"filename", "c:\\tunes\\\"odd\" name.psg"},
                                 {"volume", "-3"},
                                 {"speed", "-20"},
                                 {"channelA", "off"},
                                 {"channelB", "on"},
                                 {"channelC", "off"},
                                 {"frequency", "1"},
                                 {"output", "-1"},
                                 {"balanceA", "2"},
                                 {"balanceB", "-1"},
                                 {"balanceC", "0"},
                                 {"maxpacket", "48"}};
    for (const auto& [name, text] : expected)
        EXPECT_EQ(Stored(name), text) << name;

    // What was saved comes back; an output left without a selection stays without one.
    DialogSettings back = RestoreDialogSettings();
    // Checks the way back for the members where it could go wrong: the escaped path, negative
    // numbers, both channel states and the -1 of no selection.
    EXPECT_EQ(back.filename, v.filename);
    EXPECT_EQ(back.volume, -3);
    EXPECT_FALSE(back.channelA);
    EXPECT_TRUE(back.channelB);
    EXPECT_EQ(back.output, -1);
    EXPECT_EQ(back.balanceB, -1);
    // Comes from the stored text, not from the 7 that was in the saved struct.
    EXPECT_EQ(back.maxpacket, 48);
}

// Quality is a thirteenth, optional setting: read when a user has put it in the file, but neither
// filled in by a restore nor written by a save.
TEST_F(DialogSettingsTest, QualityIsNeverAddedAndAUsersValueStaysAsWritten) {
    // Without it: a start and a save leave the file without it.
    SaveSettings(RestoreDialogSettings());
    EXPECT_FALSE(RestoreDialogSettings().hq);
    EXPECT_EQ(ReadHiveFile().find("quality"), std::string::npos);

    // A user's line, in the middle of the key, spelt in its own letter case: kept in place as
    // it was through a start and a save that changes the values around it.
    WriteHiveFile("REGEDIT4\n\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindlemark\\Ovix]\n"
                  "\"volume\"=\"-100\"\n"
                  "\"Quality\"=\"hq\"\n"
                  "\"speed\"=\"-10\"\n");
    // This restore also adds the ten settings the file lacks, so the checks below cover that
    // rewrite as well as the save's.
    DialogSettings v = RestoreDialogSettings();
    EXPECT_TRUE(v.hq);
    v.volume = -7;
    v.hq = false; // not the save's to write
    SaveSettings(v);
    const std::string file = ReadHiveFile();
    // Searches for three neighbouring lines as one text: volume is replaced where it stood,
    // Quality keeps its capital letter, and speed still follows directly, so no added value has
    // landed between them.
    EXPECT_NE(file.find("\"volume\"=\"-7\"\n\"Quality\"=\"hq\"\n\"speed\""), std::string::npos)
        << file;
    // Still true although the struct was saved with hq false, and found although the file spells
    // the name with a capital.
    EXPECT_TRUE(RestoreDialogSettings().hq);
}

} // namespace
