// TempFolder: where it is made, its mode, and that it goes with everything in it.
#include "platform/process/cancel.h"
#include "platform/process/tempfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Sets TMPDIR for one scope and restores it.
class ScopedTmpdir {
  public:
    // nullptr removes the variable while "" sets it to an empty text; the fallback cases need
    // both.
    explicit ScopedTmpdir(const char* value) {
        const char* old = std::getenv("TMPDIR");
        had_ = old != nullptr;
        // Copies the text, since the pointer may not outlive the setenv below.
        if (had_) old_ = old;
        if (value != nullptr) {
            setenv("TMPDIR", value, 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    ~ScopedTmpdir() {
        if (had_) {
            setenv("TMPDIR", old_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

  private:
    // Tells a variable that was unset from one that was empty, so the destructor can bring back
    // either state.
    bool had_ = false;
    std::string old_;
};

class TempFolderTest : public testing::Test {
  protected:
    void SetUp() override {
        // SetUp runs before a test changes TMPDIR, which temp_directory_path reads, so the base
        // lies in the real temporary folder.
        base_ = fs::temp_directory_path() / ("ovix_tempfolder_" + std::to_string(getpid()));
        fs::remove_all(base_);
        fs::create_directories(base_);
    }
    void TearDown() override { fs::remove_all(base_); }
    fs::path base_;
};

TEST_F(TempFolderTest, IsPrivateUnderTmpdirAndGoesWithAllItHolds) {
    ScopedTmpdir tmpdir(base_.c_str());
    const fs::path outside = base_ / "outside";
    std::ofstream(outside) << "kept";
    // Outlives the inner scope, so that the path can be checked after the folder's destructor has
    // run.
    std::string path;
    {
        TempFolder folder("t-");
        ASSERT_TRUE(folder.Ok()) << folder.Error();
        path = folder.Path();
        // rfind with position 0 can match at the start alone, which makes this a prefix test: base
        // folder, then "t-", then a part of TempFolder's choosing.
        EXPECT_EQ(path.rfind((base_ / "t-").string(), 0), 0u) << path;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(folder.File("a.bin"), path + "/a.bin");
        std::ofstream(folder.File("a.bin")) << "x";
        fs::create_directories(fs::path(path) / "sub" / "deeper");
        std::ofstream(fs::path(path) / "sub" / "deeper" / "b") << "y";
        fs::create_symlink(outside, fs::path(path) / "link");
        // This link leads back to the base folder itself, so a removal that followed it would also
        // delete the file outside.
        fs::create_directory_symlink(base_, fs::path(path) / "dirlink");
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(outside)); // links are removed, never followed
}

TEST_F(TempFolderTest, TwoFoldersNeverShareAName) {
    ScopedTmpdir tmpdir(base_.c_str());
    // Both use the default prefix, so the rest of the name has to keep them apart.
    TempFolder a, b;
    ASSERT_TRUE(a.Ok() && b.Ok());
    EXPECT_NE(a.Path(), b.Path());
}

struct TmpdirCase {
    const char* name;
    const char* tmpdir; // nullptr: unset
};

class TempFolderBase : public testing::TestWithParam<TmpdirCase> {};

TEST_P(TempFolderBase, FallsBackOnTmpWhenTmpdirIsNoAbsoluteFolder) {
    ScopedTmpdir tmpdir(GetParam().tmpdir);
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    // The path also shows the default prefix, "ovix-".
    EXPECT_EQ(folder.Path().rfind("/tmp/ovix-", 0), 0u) << folder.Path();
}

INSTANTIATE_TEST_SUITE_P(Process, TempFolderBase,
                         testing::Values(TmpdirCase{"Unset", nullptr}, TmpdirCase{"Empty", ""},
                                         TmpdirCase{"Relative", "relative/dir"}),
                         [](const auto& p) { return std::string(p.param.name); });

// An absolute TMPDIR is taken at its word: when that folder is missing there is no fallback to
// /tmp, unlike for an empty or relative value.
TEST_F(TempFolderTest, MissingTmpdirGivesNoFolderAndItsError) {
    ScopedTmpdir tmpdir((base_ / "missing").c_str());
    TempFolder folder;
    EXPECT_FALSE(folder.Ok());
    EXPECT_TRUE(folder.Path().empty());
    EXPECT_EQ(folder.Error(), ENOENT);
}

TEST_F(TempFolderTest, WriteNewFileWritesOnceAndNeverReplaces) {
    const std::string path = (base_ / "f").string();
    const char data[] = "abc";
    // Length 3 leaves out the literal's closing NUL.
    ASSERT_EQ(WriteNewFile(path, data, 3), 0);
    EXPECT_EQ(fs::file_size(path), 3u);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The second text is shorter, so a size that is still 3 shows that the first file was neither
    // replaced nor truncated.
    EXPECT_EQ(WriteNewFile(path, "zz", 2), EEXIST);
    EXPECT_EQ(fs::file_size(path), 3u);
    // A link planted at the name is not written through either.
    const std::string link = (base_ / "link").string();
    // The link points to a file that does not exist. A plain create would follow it and make that
    // file, while an exclusive one fails on the link itself.
    fs::create_symlink(base_ / "target", link);
    EXPECT_EQ(WriteNewFile(link, data, 3), EEXIST);
    EXPECT_FALSE(fs::exists(base_ / "target"));
}

// A folder left as a program killed outright leaves it: made and locked by a child process
// that ends without removing it, so its lock is free.
std::string AbandonedFolder(const char* prefix) {
    int report[2];
    if (pipe(report) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        // Two things keep the folder on disk: the object is on the heap without a delete, and
        // _exit below runs no cleanup. The end of the process releases the lock.
        auto* folder = new TempFolder(prefix, TempFolder::Lock::Held); // never destroyed
        const std::string& path = folder->Path();
        ssize_t ignored = write(report[1], path.data(), path.size());
        (void)ignored;
        _exit(0);
    }
    // Without this the read would block forever if the child ended before writing, as the parent's
    // own write end would keep the pipe open.
    close(report[1]);
    char buffer[4096];
    const ssize_t got = read(report[0], buffer, sizeof buffer);
    close(report[0]);
    int status = 0;
    // The child must have ended before the path is returned, or its lock could still be held when
    // the caller looks for abandoned folders.
    waitpid(pid, &status, 0);
    return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string{};
}

TEST_F(TempFolderTest, AbandonedFoldersOfOursGoAndAllOthersStay) {
    ScopedTmpdir tmpdir(base_.c_str());
    // Has the same prefix as the abandoned folder, but its lock is held by this process, which
    // must protect it.
    TempFolder inuse("t-", TempFolder::Lock::Held);
    ASSERT_TRUE(inuse.Ok()) << inuse.Error();
    EXPECT_TRUE(fs::exists(inuse.File(kLockName)));
    const std::string abandoned = AbandonedFolder("t-");
    ASSERT_FALSE(abandoned.empty());
    // Gives the folder content, so removing it takes more than deleting an empty folder and its
    // lock file.
    std::ofstream(fs::path(abandoned) / "ovix.bin") << "60 MB of it";
    const std::string otherprefix = AbandonedFolder("u-");
    fs::create_directory(base_ / "t-nolock"); // perhaps one being made: no lock file yet
    const fs::path target = base_ / "target";
    fs::create_directory(target);
    // The link's target has a lock file that nobody holds, so it would qualify for removal if
    // t-linkto were followed.
    std::ofstream(target / kLockName) << "";
    fs::create_directory_symlink(target, base_ / "t-linkto");
    fs::create_directory(base_ / "t-short");
    // Prefix and unheld lock file together are not enough for removal: this folder has both and is
    // expected to stay.
    std::ofstream(base_ / "t-short" / kLockName) << "";

    // The count covers removed folders, so 1 means the abandoned "t-" folder and none of the five
    // others.
    EXPECT_EQ(RemoveAbandonedTempFolders("t-"), 1);
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(inuse.File(kLockName)));
    EXPECT_TRUE(fs::exists(otherprefix));
    EXPECT_TRUE(fs::exists(base_ / "t-nolock"));
    EXPECT_TRUE(fs::exists(target / kLockName)); // the link was not followed
    EXPECT_TRUE(fs::is_symlink(base_ / "t-linkto"));
    EXPECT_TRUE(fs::exists(base_ / "t-short"));
}

// What a handled signal does before the program ends: locked folders go at once, with their
// files; folders without a lock are not the exchange's.
TEST_F(TempFolderTest, EndingNowRemovesLockedFoldersOnly) {
    ScopedTmpdir tmpdir(base_.c_str());
    TempFolder locked("t-", TempFolder::Lock::Held);
    TempFolder plain("p-");
    ASSERT_TRUE(locked.Ok() && plain.Ok());
    fs::create_directories(fs::path(locked.Path()) / "sub");
    std::ofstream(fs::path(locked.Path()) / "sub" / "f") << "x";
    std::ofstream(locked.File("ovix.bin")) << "x";
    // Both objects are still alive here, so it is this call and not a destructor that removes the
    // locked folder. The destructor of that object later finds its folder already gone.
    EndChildrenAndFoldersNow();
    EXPECT_FALSE(fs::exists(locked.Path()));
    EXPECT_TRUE(fs::exists(plain.Path()));
}

} // namespace
