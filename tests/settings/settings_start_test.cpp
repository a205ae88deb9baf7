// What a start costs the settings file: one read, however many settings are restored, and a
// linear-time parse of any file, broken continuation lines included.
#include "ui/settings/dialog_settings.h"

#include "platform/registry/hive_file.h"
#include "tests/registry/temp_config.h"
#include "ui/settings/settings_store.h"

#include <string>
#include <sys/stat.h>

namespace {

using SettingsStart = TempConfig;

std::string AllTwelve(const std::string& before) {
    return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindlemark\\Ovix]\n" + before +
           "\"filename\"=\"song.psg\"\n\"volume\"=\"-100\"\n\"speed\"=\"-10\"\n"
           "\"channelA\"=\"on\"\n\"channelB\"=\"off\"\n\"channelC\"=\"on\"\n"
           "\"frequency\"=\"0\"\n\"output\"=\"0\"\n\"balanceA\"=\"0\"\n\"balanceB\"=\"2\"\n"
           "\"balanceC\"=\"1\"\n\"maxpacket\"=\"32\"\n";
}

ino_t Inode(const std::filesystem::path& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Before, every one of the start's calls read and parsed the whole file again.
TEST_F(SettingsStart, ReadsTheFileOnceAndRereadsItOnlyToWrite) {
    WriteHiveFile(AllTwelve(""));
    std::size_t before = hive::HiveFileReads();
    DialogSettings v = RestoreDialogSettings();
    EXPECT_EQ(hive::HiveFileReads() - before, 1u);
    EXPECT_EQ(v.filename, "song.psg");
    EXPECT_EQ(v.volume, -100);
    EXPECT_FALSE(v.channelB);
    // Saving what was restored changes nothing: no read, no write.
    ino_t inode = Inode(HiveFile());
    SaveSettings(v);
    EXPECT_EQ(hive::HiveFileReads() - before, 1u);
    EXPECT_EQ(Inode(HiveFile()), inode);
    // One changed value: one reread under the lock, one write.
    v.volume = -50;
    SaveSettings(v);
    EXPECT_EQ(hive::HiveFileReads() - before, 2u);
    EXPECT_EQ(RestoreDialogSettings().volume, -50);
    EXPECT_EQ(hive::HiveFileReads() - before, 2u);
    // A change by someone else (another player, an editor) is seen at the next call.
    WriteHiveFile(AllTwelve("\"other\"=\"1\"\n"));
    EXPECT_EQ(RestoreDialogSettings().volume, -100);
    EXPECT_EQ(hive::HiveFileReads() - before, 3u);
}

// 200,000 lines that each start a hex value and end in a backslash, all broken: each line
// used to be joined with every line below it, which at this size takes hours. Not timed: a
// quadratic parse shows as the test's timeout.
TEST_F(SettingsStart, ABigFileOfBrokenContinuationLinesIsReadInLinearTime) {
    std::string broken;
    for (int i = 0; i < 200000; ++i)
        broken += "\"x\"=hex:zz,\\\n";
    WriteHiveFile(AllTwelve(broken));
    std::size_t before = hive::HiveFileReads();
    DialogSettings v = RestoreDialogSettings();
    EXPECT_EQ(hive::HiveFileReads() - before, 1u);
    // The line after the broken run is read on its own, and the rest as usual.
    EXPECT_EQ(v.filename, "song.psg");
    EXPECT_EQ(v.volume, -100);
    EXPECT_FALSE(v.channelB);
    v.speed = -5;
    SaveSettings(v); // the broken lines are kept as they were
    std::string text = ReadHiveFile();
    EXPECT_NE(text.find(broken), std::string::npos);
    EXPECT_EQ(RestoreDialogSettings().speed, -5);
}

} // namespace
