// The test folder: private, under $TMPDIR, gone with its files at the end of its scope.
#include "tests/support/test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

// Points TMPDIR at one test folder, makes a second inside it and checks where that one lies, its
// name and its mode, then that leaving the inner scope removes it together with a nested file,
// while the outer folder stays and is empty again.
TEST(TestFolder, IsPrivateUnderTmpdirAndGoesWithItsFiles) {
    const TestFolder outer("ovix-support");
    ASSERT_FALSE(outer.Path().empty());
    const char* old = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer from getenv; later old only tells set from
    // unset.
    const std::string saved = old ? old : "";
    setenv("TMPDIR", outer.String().c_str(), 1);
    fs::path made;
    {
        const TestFolder folder("ovix-alsa");
        made = folder.Path();
        EXPECT_EQ(made.parent_path(), outer.Path());
        EXPECT_EQ(made.filename().string().rfind("ovix-alsa-", 0), 0u) << made;
        struct stat st {};
        ASSERT_EQ(stat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        fs::create_directories(made / "sub");
        std::ofstream(folder / "sub/out.raw") << "bytes";
    }
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::is_empty(outer.Path()));
}
