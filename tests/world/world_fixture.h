// A scratch data folder for the stage and area loaders: the test moves into
// it, writes plain-text maps and areas scrambled as the game stores them, and
// leaves it (and the roster and stage) clean afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "content/writers/writers.h"
#include "world/stage.h"

class WorldFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dunmarrow-world-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    previous_ = previous;
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    for (Actor& actor : actors) actor = Actor{};
    actors[0].radius = actors[1].radius = 0.3f;
  }
  void TearDown() override {
    FreeStage(&stage);
    for (Area* area : areas) EXPECT_EQ(area, nullptr);
    EXPECT_EQ(chdir(previous_.c_str()), 0);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  static void WriteText(const std::string& path, const std::string& text) {
    ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()))) << path;
  }
  static void WriteScrambled(const std::string& path, const std::string& plain) {
    std::string scrambled = ScrambleDnmx(plain);
    ASSERT_FALSE(scrambled.empty() && !plain.empty()) << "cannot scramble " << path;
    WriteText(path, scrambled);
  }
  // models/terrain/<name>.dnmx with the header in front of body.
  static void WriteArea(const std::string& name, const std::string& body) {
    WriteScrambled("models/terrain/" + name + ".dnmx", "Korvath Area\nversion 1.0\n" + body);
  }
  // map.dnmx with the header in front of body; returns its path.
  static const char* WriteMap(const std::string& body) {
    WriteScrambled("map.dnmx", "Korvath Map\nversion 1.0\n" + body);
    return "map.dnmx";
  }

  std::string folder_;
  std::string previous_;
};
