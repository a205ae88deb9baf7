// A private, temporary XDG_CONFIG_HOME for one test, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Gives each test a config root of its own: SetUp makes a new folder and points XDG_CONFIG_HOME at
// it, and TearDown unsets the variable and removes the tree. The file helpers work on paths built
// from root, so they need SetUp to have run.
class TempConfig : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "ovixcfg.XXXXXX").string();
        // mkdtemp replaces the X letters in the string itself, so root is taken from it
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        ASSERT_EQ(setenv("XDG_CONFIG_HOME", root.c_str(), 1), 0);
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        // With an error code, a failed removal does not throw.
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path Folder() const { return root / "Brindlemark" / "Ovix"; }
    std::filesystem::path HiveFile() const { return Folder() / "registry.reg"; }

    void WriteHiveFile(const std::string& text) const {
        std::filesystem::create_directories(Folder());
        std::ofstream(HiveFile(), std::ios::binary) << text;
    }
    std::string ReadHiveFile() const {
        std::ifstream in(HiveFile(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Points XDG_CONFIG_HOME below a plain file, so no folder can be made there (even as root).
    void MakeConfigUnwritable() const {
        std::ofstream(root / "plainfile") << "x";
        // root is unchanged, so TearDown still removes everything.
        ASSERT_EQ(setenv("XDG_CONFIG_HOME", (root / "plainfile").c_str(), 1), 0);
    }

    std::filesystem::path root;
};
