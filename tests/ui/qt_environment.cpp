#include "tests/ui/qt_environment.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/app.h"

namespace {
// The settings folder between tests and while the application ends, removed after it.
std::optional<TestFolder> programconfig;

// Qt's own settings file is written once more when the process exits, after every test's
// folder is gone, into the folder of the test that first used it: removed once more, last.
std::vector<std::string> usedfolders;
void RemoveUsedFolders() {
    std::error_code ignored;
    for (const std::string& folder : usedfolders)
        std::filesystem::remove_all(folder, ignored);
}

class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        programconfig.emplace("ovix-ui");
        usedfolders.push_back(programconfig->String());
        std::atexit(RemoveUsedFolders); // before Qt's exit-time writers: runs after them
        setenv("XDG_CONFIG_HOME", programconfig->String().c_str(), 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override {
        app_.reset();
        programconfig.reset();
    }

  private:
    int argc_ = 1;
    char name_[9] = "ui_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);
} // namespace

void FreshSettingsTest::SetUp() {
    scratch_.emplace("ovix-ui");
    ASSERT_FALSE(scratch_->Path().empty());
    folder_ = scratch_->String();
    usedfolders.push_back(folder_);
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    SetProgramArguments({});
}

void FreshSettingsTest::TearDown() {
    SetProgramArguments({});
    scratch_.reset();
    if (programconfig) setenv("XDG_CONFIG_HOME", programconfig->String().c_str(), 1);
}
