// The registry calls over the hive file: opening, creating, storing, enumerating, and what a
// missing, corrupt or unwritable file does.
#include "platform/registry/registry.h"

#include "platform/registry/hive_file.h"
#include "tests/registry/temp_config.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

// Drives the registry calls with a real registry.reg in the fixture's temporary folder as the
// store. Tests create a key, store values through its handle, then enumerate them or look at the
// file itself. Others first plant a text or a folder where the file belongs, so that the calls
// meet something they did not write. A handle is good until it is closed, while stored values stay
// in the file for the next open. The last test sets only environment variables and checks the path
// that follows from them.
constexpr const char* kPath = "SOFTWARE\\Brindlemark\\Ovix";

class Registry : public TempConfig {
  protected:
    // Uses EXPECT because the ASSERT macros need a function returning void. The caller closes the
    // handle.
    HKEY Create() {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kPath, &key), ERROR_SUCCESS);
        return key;
    }
    // The size is that of the view, so no closing zero is stored: "-3" is two bytes.
    static LONG Set(HKEY key, const char* name, std::string_view data, DWORD type = REG_SZ) {
        return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                              static_cast<DWORD>(data.size()));
    }
};

TEST_F(Registry, MissingFileMeansNoKey) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, kPath, &key), ERROR_FILE_NOT_FOUND);
    // A failed open must not create the file.
    EXPECT_FALSE(std::filesystem::exists(HiveFile()));
}

TEST_F(Registry, CreatingAKeyMakesItAndItsParentsOpenable) {
    HKEY key = Create();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Only the full key gets a header; the opens below find "SOFTWARE" and the middle key through
    // it, in any case of letters.
    EXPECT_EQ(ReadHiveFile(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindlemark\\Ovix]\n");
    for (const char* path : {"SOFTWARE", "software\\BRINDLEMARK", kPath}) {
        HKEY opened = nullptr;
        EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, path, &opened), ERROR_SUCCESS) << path;
        RegCloseKey(opened);
    }
    HKEY other = nullptr;
    // The same path under another root is a different key.
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, kPath, &other), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, ValuesEnumerateInStoredOrderWithTypeAndLength) {
    HKEY key = Create();
    ASSERT_EQ(Set(key, "first", "one"), ERROR_SUCCESS);
    ASSERT_EQ(Set(key, "second", std::string_view("\x01\0\0\0", 4), REG_DWORD), ERROR_SUCCESS);
    // The match ignores case, so "first" keeps its place and spelling and only its data becomes
    // "uno". Hence three values below, not four.
    ASSERT_EQ(Set(key, "FIRST", "uno"), ERROR_SUCCESS); // same value: replaced in place
    ASSERT_EQ(Set(key, "empty", ""), ERROR_SUCCESS);
    RegCloseKey(key);

    HKEY read = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, kPath, &read), ERROR_SUCCESS);
    struct Expected {
        const char* name;
        DWORD type;
        std::string data;
    };
    const Expected expected[] = {{"first", REG_SZ, "uno"},
                                 {"second", REG_DWORD, std::string("\x01\0\0\0", 4)},
                                 {"empty", REG_SZ, ""}};
    for (DWORD i = 0; i < 3; ++i) {
        char name[256];
        BYTE data[256];
        // The sizes go in as the room in each buffer and come back as the length used, so they
        // must be set again for every call.
        DWORD namesize = sizeof name, datasize = sizeof data, type = 0;
        ASSERT_EQ(RegEnumValueA(read, i, name, &namesize, nullptr, &type, data, &datasize),
                  ERROR_SUCCESS);
        EXPECT_STREQ(name, expected[i].name);
        EXPECT_EQ(namesize, std::strlen(expected[i].name));
        EXPECT_EQ(type, expected[i].type);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), datasize), expected[i].data);
    }
    char name[256];
    DWORD namesize = sizeof name;
    // Index 3 is one past the last value, which is how a caller learns where to stop.
    EXPECT_EQ(RegEnumValueA(read, 3, name, &namesize, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegCloseKey(read), ERROR_SUCCESS);
}

TEST_F(Registry, SmallBuffersGiveMoreDataAndWhatFits) {
    HKEY key = Create();
    ASSERT_EQ(Set(key, "name", "0123456789"), ERROR_SUCCESS);
    char name[8];
    BYTE data[4];
    DWORD namesize = sizeof name, datasize = sizeof data;
    // The name fits its buffer, but the data has 10 bytes and room for 4. The first four are
    // copied and datasize reports the full 10, so a caller can tell how much room to bring.
    EXPECT_EQ(RegEnumValueA(key, 0, name, &namesize, nullptr, nullptr, data, &datasize),
              ERROR_MORE_DATA);
    EXPECT_STREQ(name, "name");
    EXPECT_EQ(datasize, 10u);
    EXPECT_EQ(std::memcmp(data, "0123", 4), 0);

    char shortname[4];
    namesize = sizeof shortname;
    // On success the name size leaves out the closing zero, but here it is the room needed, zero
    // included: 5 for "name", one more than the buffer has.
    EXPECT_EQ(RegEnumValueA(key, 0, shortname, &namesize, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    EXPECT_EQ(namesize, 5u); // "name" and its zero
    RegCloseKey(key);
}

TEST_F(Registry, BadHandlesAndNamesAreRefused) {
    HKEY key = Create();
    // The file holds one value a line, so a name with a line break is refused.
    EXPECT_EQ(Set(key, "two\nlines", "x"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Once closed, the handle is answered with an error, both by a second close and by a store.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(Set(key, "x", "y"), ERROR_INVALID_HANDLE);
    HKEY out = nullptr;
    // The doubled backslash leaves an empty part in the path.
    EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\\\Empty", &out), ERROR_INVALID_PARAMETER);
    // The predefined roots were never opened, yet closing one succeeds.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(Registry, CorruptFileReadsAsNothingAndIsKeptOnWrite) {
    // The literal is split because the E of ELF would otherwise be read as a further hex digit of
    // \x7f.
    const char raw[] = "\x7f"
                       "ELF\0\0\x01 not a registry\n[[[\n\"x\"=\x02\n";
    // Takes off only the literal's closing zero. Building the string without a length would stop
    // at the first zero, right after ELF.
    const std::string garbage(raw, sizeof raw - 1);
    WriteHiveFile(garbage);
    HKEY key = nullptr;
    // Text that holds no known key counts as a missing key, not as an error, and the store below
    // adds its key without losing that text.
    EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, kPath, &key), ERROR_FILE_NOT_FOUND);
    key = Create();
    ASSERT_EQ(Set(key, "volume", "-3"), ERROR_SUCCESS);
    RegCloseKey(key);
    std::string text = ReadHiveFile();
    EXPECT_NE(text.find("\x7f"
                        "ELF"),
              std::string::npos);
    EXPECT_NE(text.find("[[[\n\"x\"=\x02\n"), std::string::npos);
    EXPECT_NE(text.find("\"volume\"=\"-3\"\n"), std::string::npos);
}

TEST_F(Registry, UnreadableFileIsNeitherReadNorOverwritten) {
    // Makes the parent folders too, so only the last path part is of the wrong kind.
    std::filesystem::create_directories(HiveFile()); // a folder where the file should be
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyA(HKEY_LOCAL_MACHINE, kPath, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kPath, &key), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(std::filesystem::is_directory(HiveFile()));
}

TEST_F(Registry, UnwritableConfigFolderFailsQuietly) {
    MakeConfigUnwritable();
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kPath, &key), ERROR_ACCESS_DENIED);
    // A path below a plain file counts as a missing file, so opening reports no key while creating
    // is denied.
    EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, kPath, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, ValuesEditedByHandAreRead) {
    // The lines end in CR LF, and the carriage return must not end up in the data: "64" comes back
    // as two bytes.
    WriteHiveFile("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindlemark\\Ovix]\r\n"
                  "\"maxpacket\"=\"64\"\r\n");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, kPath, &key), ERROR_SUCCESS);
    char name[256];
    BYTE data[256];
    DWORD namesize = sizeof name, datasize = sizeof data;
    ASSERT_EQ(RegEnumValueA(key, 0, name, &namesize, nullptr, nullptr, data, &datasize),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "maxpacket");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), datasize), "64");
    RegCloseKey(key);
}

TEST_F(Registry, WritesLeaveNoTemporaryFilesAndKeepTheFileMode) {
    HKEY key = Create();
    ASSERT_EQ(Set(key, "a", "1"), ERROR_SUCCESS);
    // Changed between two stores, so the second one has to carry the mode over to the file it
    // leaves.
    std::filesystem::permissions(HiveFile(), std::filesystem::perms(0640));
    ASSERT_EQ(Set(key, "b", "2"), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(std::filesystem::status(HiveFile()).permissions(), std::filesystem::perms(0640));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
        std::string n = entry.path().filename().string();
        EXPECT_TRUE(n == "registry.reg" || n == "registry.lock") << n;
        ++files;
    }
    // Names in a folder are unique, so two entries that passed the check above mean that both
    // files are there.
    EXPECT_EQ(files, 2);
}

TEST_F(Registry, StoringTheSameValueAgainLeavesTheFileAlone) {
    HKEY key = Create();
    ASSERT_EQ(Set(key, "a", "1"), ERROR_SUCCESS);
    // A store that changes something leaves a different file under the name, which shows as
    // another inode number. The lambda gives 0 if stat fails.
    auto inode = [this] {
        struct stat st {};
        return stat(HiveFile().c_str(), &st) == 0 ? st.st_ino : 0;
    };
    ino_t before = inode();
    // "A" matches the stored "a" and the data is equal, so nothing is written. The spelling alone
    // does not count as a change.
    ASSERT_EQ(Set(key, "A", "1"), ERROR_SUCCESS);
    EXPECT_EQ(inode(), before);
    ASSERT_EQ(Set(key, "a", "2"), ERROR_SUCCESS);
    EXPECT_NE(inode(), before);
    RegCloseKey(key);
}

TEST(HiveFilePath, FollowsXdgConfigHomeThenHome) {
    const char* home = std::getenv("HOME");
    // Copied, because the setenv calls below may invalidate the pointer getenv returned.
    std::optional<std::string> oldhome;
    if (home != nullptr) oldhome = home;
    setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
    EXPECT_EQ(hive::HiveFilePath(), "/x/cfg/Brindlemark/Ovix/registry.reg");
    setenv("HOME", "/home/u", 1);
    // An empty or relative value counts as unset, so the path falls back to .config below HOME.
    for (const char* unusable : {"", "relative/cfg"}) {
        setenv("XDG_CONFIG_HOME", unusable, 1);
        EXPECT_EQ(hive::HiveFilePath(), "/home/u/.config/Brindlemark/Ovix/registry.reg");
    }
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(hive::HiveFilePath(), "/home/u/.config/Brindlemark/Ovix/registry.reg");
    // HOME belongs to the whole process, so later tests need it back as it was, set or unset.
    if (oldhome)
        setenv("HOME", oldhome->c_str(), 1);
    else
        unsetenv("HOME");
}

} // namespace
