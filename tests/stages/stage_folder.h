// Runs a test inside the generated data folder (DUNMARROW_BIN_DIR) and frees
// the stage it loaded.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "world/stage.h"

class StageFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("DUNMARROW_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "DUNMARROW_BIN_DIR is not set";
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    previous_ = previous;
    ASSERT_EQ(chdir(bin), 0) << bin;
  }
  void TearDown() override {
    FreeStage(&stage);
    if (!previous_.empty()) {
      EXPECT_EQ(chdir(previous_.c_str()), 0);
    }
  }
  static std::string MapPath(int number) { return "maps/stage" + std::to_string(number) + ".dnmx"; }

  std::string previous_;
};
