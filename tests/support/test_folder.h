// A test's own folder: made private (mkdtemp) under $TMPDIR (/tmp when unset or empty) and
// removed with everything in it when the object goes, so no run leaves folders behind and a
// shared temporary folder gives others no name to guess.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class TestFolder {
  public:
    // prefix names the folder ("ovix-capture" gives ovix-capture-XXXXXX). Path() is empty
    // (and the test has failed) when no folder could be made.
    explicit TestFolder(const std::string& prefix = "ovix-test") {
        const char* tmpdir = std::getenv("TMPDIR");
        std::string pattern = (tmpdir && *tmpdir ? std::string(tmpdir) : std::string("/tmp")) +
                              "/" + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
        else
            ADD_FAILURE() << "cannot make a test folder " << pattern;
    }
    ~TestFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string String() const { return path_.string(); }
    // The path of name inside the folder.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};
