// What the dialog tests share: the offscreen desktop application (one per test program) and a
// fresh, empty settings folder for every test.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/test_folder.h"

class FreshSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string folder_;
    std::optional<TestFolder> scratch_; // folder_, removed at TearDown
};
