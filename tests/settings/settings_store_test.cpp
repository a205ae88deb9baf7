// The settings store over the registry file: finding values, writing them, and the restore
// rule at start-up.
#include "ui/settings/settings_store.h"

#include "platform/registry/registry.h"
#include "tests/registry/temp_config.h"

#include <climits>
#include <string>

namespace {

// Gives the tests two ways in: StoreRaw writes through the registry calls and so gets past
// WriteSetting, which stores plain text only, and Read looks a value up as the program does.
class SettingsStore : public TempConfig {
  protected:
    // Stores a value as another tool might: any type, any bytes.
    static void StoreRaw(const char* name, std::string_view data, DWORD type = REG_SZ) {
        HKEY key = nullptr;
        // Opens the key if it exists and creates it otherwise, so several values can be stored one
        // after another. A failing ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kSettingsKeyPath, &key), ERROR_SUCCESS);
        // The size is exactly that of data, with no terminating zero added; a caller who wants one
        // stored includes it in the view.
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // A missing value becomes a marker text, which keeps it apart from an empty one.
    static std::string Read(const char* name) {
        const char* text = ReadSetting(name);
        return text == nullptr ? "<nothing>" : text;
    }
};

TEST_F(SettingsStore, NoKeyReadsNothingAndTheFirstWriteCreatesIt) {
    EXPECT_EQ(ReadSetting("volume"), nullptr);
    WriteSetting("volume", "-7");
    EXPECT_EQ(Read("volume"), "-7");
    // The key exists by now, so this is the other way of being missing: a key without that value.
    EXPECT_EQ(Read("speed"), "<nothing>");
    EXPECT_NE(ReadHiveFile().find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindlemark\\Ovix]\n"
                                  "\"volume\"=\"-7\"\n"),
              std::string::npos);
}

TEST_F(SettingsStore, AnEmptyValueIsFoundAsTheEmptyText) {
    WriteSetting("filename", "");
    const char* text = ReadSetting("filename");
    // Must stop the test on null, as the lines below are about the text itself. Null means
    // missing, and an empty value is not missing.
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(RestoreSetting(Setting::FileName), "");
}

class NameCase : public SettingsStore, public ::testing::WithParamInterface<const char*> {};

TEST_P(NameCase, IsIgnoredWhenLookingUp) {
    // Only the stored spelling varies; the lookup below stays in lower case, as the program's own
    // names are.
    StoreRaw(GetParam(), "-100");
    EXPECT_EQ(Read("volume"), "-100");
}

INSTANTIATE_TEST_SUITE_P(Volume, NameCase, ::testing::Values("volume", "Volume", "VOLUME"));

// Both lines are put into the file by hand: registry value names ignore case, so setting the
// second through the API would address the first. The earlier line wins even though the later one
// matches the case exactly.
TEST_F(SettingsStore, TheFirstOfTwoMatchingNamesWins) {
    WriteHiveFile("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindlemark\\Ovix]\n"
                  "\"SPEED\"=\"-4\"\n\"speed\"=\"-5\"\n");
    EXPECT_EQ(Read("speed"), "-4");
}

TEST_F(SettingsStore, ATerminatingZeroReadsAsTheSameText) {
    // The length of 3 is needed to store the zero; a view made from the literal alone would end
    // before it and store the same two bytes as channelB.
    StoreRaw("channelA", std::string_view("on\0", 3));
    StoreRaw("channelB", "on");
    EXPECT_EQ(Read("channelA"), "on");
    EXPECT_EQ(Read("channelB"), "on");
}

// The four bytes 31 33 35 00 are the characters "135" and a zero. As a little-endian number they
// are 0x00353331, which is how the file shows them, but the reader takes the bytes as text and
// does not print the number.
TEST_F(SettingsStore, AValueOfAnotherTypeIsItsRawBytesAsText) {
    StoreRaw("speed",
             std::string_view("1"
                              "35\0",
                              4),
             REG_DWORD); // dword:00353331
    EXPECT_EQ(Read("speed"), "135");
    EXPECT_NE(ReadHiveFile().find("\"speed\"=dword:00353331\n"), std::string::npos);
}

// Paths are never cut anywhere else, so neither are they here: a long one saved and restored
// must name the same file.
TEST_F(SettingsStore, TextsOfAnyLengthAreKeptWhole) {
    StoreRaw("filename", std::string(300, 'x'));
    EXPECT_EQ(Read("filename"), std::string(300, 'x'));
    // The length of 5 keeps the zero and the word after it; without it the added string would be
    // empty and nothing would follow the zero.
    StoreRaw("speed", std::string(5000, 'y') + std::string("\0tail", 5));
    EXPECT_EQ(Read("speed"), std::string(5000, 'y')); // still ends at its first zero
    // The length counts only the run of a's. The folder and the ending add 16 bytes, so the texts
    // are 271 to 4112 bytes long, with bytes above 0x7F near the end that must survive too.
    for (std::size_t length : {255u, 256u, 257u, 4096u}) {
        std::string name = "/music/" + std::string(length, 'a') + "\xc3\xa9t\xc3\xa9.psg";
        WriteSetting("filename", name.c_str());
        EXPECT_EQ(Read("filename"), name) << length;
        EXPECT_EQ(RestoreSetting(Setting::FileName), name) << length;
    }
    // A short text after a long one is not followed by the rest of the long one.
    WriteSetting("filename", "a.psg");
    EXPECT_EQ(Read("filename"), "a.psg");
}

TEST_F(SettingsStore, AWriteSetsTextWithoutAZeroAndTypeSz) {
    WriteSetting("channelC", "off");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, kSettingsKeyPath, &key), ERROR_SUCCESS);
    char name[256];
    BYTE data[256];
    // The sizes go in as the room in the buffers and come back as the lengths found, so they must
    // be set before the call.
    DWORD namesize = sizeof name, datasize = sizeof data, type = 0;
    // Index 0 is enough, since channelC is the only value written to this fresh key.
    ASSERT_EQ(RegEnumValueA(key, 0, name, &namesize, nullptr, &type, data, &datasize),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, REG_SZ);
    // Three bytes for "off"; a stored terminating zero would make it 4.
    EXPECT_EQ(datasize, 3u);
}

// Covers both branches: a missing value returns the default and stores it, a present one is
// returned and left alone.
TEST_F(SettingsStore, RestoreWritesTheDefaultBackOnlyWhenMissing) {
    EXPECT_EQ(RestoreSetting(Setting::BalanceB), "2");
    EXPECT_EQ(Read("balanceB"), "2");
    WriteSetting("balanceB", "0");
    EXPECT_EQ(RestoreSetting(Setting::BalanceB), "0");
    EXPECT_EQ(Read("balanceB"), "0");
}

TEST_F(SettingsStore, UnwritableConfigFolderGivesDefaultsQuietly) {
    MakeConfigUnwritable();
    WriteSetting("volume", "-1");
    // The write above gave no error to its caller, but it stored nothing. The restores below then
    // return their defaults even though they cannot be written back.
    EXPECT_EQ(ReadSetting("volume"), nullptr);
    EXPECT_EQ(RestoreSetting(Setting::Volume), "-255");
    EXPECT_EQ(RestoreSetting(Setting::MaxPacket), "32");
}

TEST_F(SettingsStore, CorruptFileGivesDefaults) {
    const char raw[] = "\0\xff\xfe garbage [\n\"volume\"=\"-1\"\n"; // the value is outside any key
    // The size is passed because the text begins with a zero byte, at which a plain conversion
    // would stop and leave an empty file. The 1 taken off is the literal's own terminator.
    WriteHiveFile(std::string(raw, sizeof raw - 1));
    EXPECT_EQ(ReadSetting("volume"), nullptr);
    EXPECT_EQ(RestoreSetting(Setting::Volume), "-255");
    // The default written back can be read again, so the damaged lines do not stop the file from
    // taking new values.
    EXPECT_EQ(Read("volume"), "-255");
}

struct DecimalCase {
    const char* text;
    int value;
};

class Decimal : public ::testing::TestWithParam<DecimalCase> {};

// The rule is to skip white space, take one optional sign, then read digits up to the first other
// character; with no digit the value is 0.
TEST_P(Decimal, ReadsSignAndLeadingDigits) {
    EXPECT_EQ(DecimalValue(GetParam().text), GetParam().value) << GetParam().text;
}

// "- 5" is 0 because the digits must follow the sign directly, and "12 34" ends at the space.
// Numbers too large for an int stop at INT_MAX or INT_MIN instead of wrapping. -2147483648 must
// come out exactly, although its magnitude is one more than INT_MAX.
INSTANTIATE_TEST_SUITE_P(Texts, Decimal,
                         ::testing::Values(DecimalCase{"", 0}, DecimalCase{"abc", 0},
                                           DecimalCase{"-", 0}, DecimalCase{"42", 42},
                                           DecimalCase{" \t\n-35", -35}, DecimalCase{"+7x", 7},
                                           DecimalCase{"12 34", 12}, DecimalCase{"- 5", 0},
                                           DecimalCase{"2147483647", INT_MAX},
                                           DecimalCase{"99999999999999999999", INT_MAX},
                                           DecimalCase{"-2147483648", INT_MIN},
                                           DecimalCase{"-99999999999999999999", INT_MIN}));

} // namespace
