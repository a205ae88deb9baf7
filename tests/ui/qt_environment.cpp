#include "tests/ui/qt_environment.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/window/app.h"

namespace {
class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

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
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    SetProgramArguments({});
}

void FreshSettingsTest::TearDown() {
    SetProgramArguments({});
    scratch_.reset();
}
