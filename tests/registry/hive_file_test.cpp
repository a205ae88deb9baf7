// The hive file on disk: symbolic links written through, special files left alone, and the
// temporary files of a killed save cleared away.
#include "platform/registry/registry.h"

#include "platform/registry/hive_file.h"
#include "tests/registry/temp_config.h"

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPath = "SOFTWARE\\Brindlemark\\Ovix";
const std::string kStored = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brindlemark\\Ovix]\n"
                            "\"speed\"=\"-3\"\n";

class HiveOnDisk : public TempConfig {
  protected:
    static LONG SetVolume(const char* text) {
        HKEY key = nullptr;
        LONG rc = RegCreateKeyA(HKEY_LOCAL_MACHINE, kPath, &key);
        if (rc != ERROR_SUCCESS) return rc;
        rc = RegSetValueExA(key, "volume", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                            static_cast<DWORD>(std::string_view(text).size()));
        RegCloseKey(key);
        return rc;
    }
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::set<std::string> Names(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.insert(e.path().filename().string());
        return names;
    }
};

struct LinkCase {
    const char* what;
    const char* link;   // what registry.reg points to, relative to the Ovix folder or absolute
    const char* target; // the file that ends up written, relative to the config root
    bool exists;        // whether the target holds settings before the write
};

class LinkedHive : public HiveOnDisk, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkedHive, IsWrittenThroughTheLink) {
    const LinkCase& c = GetParam();
    fs::create_directories(Folder());
    fs::create_directories(root / "dotfiles");
    fs::path target = root / c.target;
    if (c.exists) std::ofstream(target, std::ios::binary) << kStored;
    std::string link = c.link[0] == '/' ? (root / (c.link + 1)).string() : c.link;
    fs::create_symlink(link, HiveFile());
    // A second hop: dotfiles/second leads on to dotfiles/ovix.reg.
    fs::create_symlink("ovix.reg", root / "dotfiles" / "second");
    if (c.exists) fs::permissions(target, fs::perms(0640));

    ASSERT_EQ(SetVolume("-9"), ERROR_SUCCESS);
    ASSERT_TRUE(fs::is_symlink(HiveFile()));
    EXPECT_EQ(fs::read_symlink(HiveFile()).string(), link);
    std::string text = Slurp(target);
    EXPECT_NE(text.find("\"volume\"=\"-9\"\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"speed\"=\"-3\"\n") != std::string::npos, c.exists) << text;
    if (c.exists) {
        EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    }
    // No temporary file left, beside the link or the target.
    EXPECT_EQ(Names(Folder()), (std::set<std::string>{"registry.reg", "registry.lock"}));
    EXPECT_EQ(Names(root / "dotfiles"), (std::set<std::string>{"ovix.reg", "second"}));
    // And read back through the link, in a later call as at the next start.
    ASSERT_EQ(SetVolume("-9"), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, kPath, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkedHive,
    ::testing::Values(LinkCase{"relative", "../../dotfiles/ovix.reg", "dotfiles/ovix.reg", true},
                      LinkCase{"absolute", "/dotfiles/ovix.reg", "dotfiles/ovix.reg", true},
                      LinkCase{"two_hops", "../../dotfiles/second", "dotfiles/ovix.reg", true},
                      LinkCase{"dangling", "../../dotfiles/ovix.reg", "dotfiles/ovix.reg", false}),
    [](const ::testing::TestParamInfo<LinkCase>& p) { return std::string(p.param.what); });

// A FIFO (or a link to one) where the file should be: before, the first open blocked for good.
// Each case runs in a child with an alarm, so that a hang fails instead of stopping the tests.
class SpecialHive : public HiveOnDisk, public ::testing::WithParamInterface<bool> {};

TEST_P(SpecialHive, IsUnreadableAndNeverReplaced) {
    bool throughlink = GetParam();
    fs::create_directories(Folder());
    fs::path fifo = throughlink ? root / "fifo" : HiveFile();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    if (throughlink) fs::create_symlink(fifo, HiveFile());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(10);
        HKEY key = nullptr;
        bool ok =
            RegOpenKeyA(HKEY_LOCAL_MACHINE, kPath, &key) == ERROR_ACCESS_DENIED &&
            RegCreateKeyA(HKEY_LOCAL_MACHINE, kPath, &key) == ERROR_ACCESS_DENIED &&
            RegSetValueExA(HKEY_LOCAL_MACHINE, "x", 0, REG_SZ, nullptr, 0) == ERROR_ACCESS_DENIED;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(fs::is_symlink(HiveFile()), throughlink);
}

INSTANTIATE_TEST_SUITE_P(Fifo, SpecialHive, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return std::string(p.param ? "through_a_link" : "named_so");
                         });

// What a save killed by SIGKILL leaves (our suffix: letter, digit, three times) goes at the
// next save; files a user named so, or that are not plain files of ours, are kept.
TEST_F(HiveOnDisk, TheNextSaveRemovesLeftoverTemporaryFiles) {
    WriteHiveFile(kStored);
    struct Planted {
        const char* name;
        std::string text;
        bool removed;
    };
    const Planted planted[] = {
        {"registry.reg.A1B2C3", kStored, true},           // killed after writing
        {"registry.reg.Q9W8E7", "", true},                // killed before writing
        {"registry.reg.Z0Y0X0", "REGEDIT4\n\n[HK", true}, // killed while writing
        {"registry.reg.backup", kStored, false},          // a user's copy
        {"registry.reg.202612", kStored, false},
        {"registry.reg.a1b2c3", kStored, false},
        {"registry.reg.A1B2C3D", kStored, false}, // seven letters
        {"other.reg.A1B2C3", kStored, false},
    };
    for (const Planted& p : planted)
        std::ofstream(Folder() / p.name, std::ios::binary) << p.text;
    fs::create_symlink("registry.reg", Folder() / "registry.reg.L1N0K0"); // a link, not a file
    ASSERT_EQ(SetVolume("-1"), ERROR_SUCCESS);
    for (const Planted& p : planted)
        EXPECT_EQ(fs::exists(Folder() / p.name), !p.removed) << p.name;
    EXPECT_TRUE(fs::is_symlink(Folder() / "registry.reg.L1N0K0"));
    EXPECT_NE(ReadHiveFile().find("\"volume\"=\"-1\""), std::string::npos);
}

// The same through the path that leaves them: a writer killed with SIGKILL mid-save, again and
// again; a save afterwards leaves the folder with only its two files.
TEST_F(HiveOnDisk, SavesAfterKilledSavesLeaveNoTemporaryFiles) {
    WriteHiveFile(kStored);
    for (int round = 0; round < 20; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string big(512 * 1024, 'a');
            for (int n = 0;; ++n) {
                big[0] = static_cast<char>('a' + n % 26);
                SetVolume(big.c_str());
            }
        }
        usleep(static_cast<useconds_t>(2000 + round * 1500));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    ASSERT_EQ(SetVolume("-2"), ERROR_SUCCESS);
    EXPECT_EQ(Names(Folder()), (std::set<std::string>{"registry.reg", "registry.lock"}));
    EXPECT_NE(ReadHiveFile().find("\"volume\"=\"-2\""), std::string::npos);
}

} // namespace
