// The stage set the build writes into the data folder: every map and area
// reads with the game's loaders and the maps keep the rules of play.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "actors/actor.h"
#include "app/shared_assets.h"
#include "world/stage.h"
#include "world/terrain_query.h"

namespace {

class StageSet : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("DUNMARROW_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "DUNMARROW_BIN_DIR is not set";
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    previous_ = previous;
    ASSERT_EQ(chdir(bin), 0) << bin;
    for (Actor& actor : actors) actor = Actor{};
    InitHeroes();
  }
  void TearDown() override {
    FreeStage(&stage);
    EXPECT_EQ(chdir(previous_.c_str()), 0);
  }
  std::string previous_;
};

TEST_F(StageSet, EveryAreaFileReads) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("models/terrain")) {
    if (entry.path().extension() != ".dnmx") continue;
    SCOPED_TRACE(entry.path().string());
    Area* area = NewArea();
    EXPECT_TRUE(LoadAreaText(entry.path().stem().c_str(), area));
    EXPECT_NE(area->heights, nullptr);
    FreeArea(area);
    ++count;
  }
  EXPECT_GT(count, 0);
}

TEST_F(StageSet, EveryStageLoadsAndIsPlayable) {
  for (int number = 1; number <= 4; ++number) {
    SCOPED_TRACE(testing::Message() << "stage " << number);
    std::string path = "maps/stage" + std::to_string(number) + ".dnmx";
    ASSERT_TRUE(LoadStageLayout(path.c_str(), &stage));
    ASSERT_NE(stage->cells, nullptr);
    EXPECT_GE(stage->width, 18);
    EXPECT_GE(stage->length, 60);
    EXPECT_LE(stage->length, 120);

    int waterCells = 0;
    for (int i = 0; i < stage->width * stage->length; ++i)
      if (stage->cells[i].height <= 4.6f) ++waterCells;
    if (number == 1) EXPECT_EQ(waterCells, 0);
    else EXPECT_GT(waterCells, 0);

    // The heroes start on dry ground inside the band the camera can follow.
    for (int slot = 0; slot < 2; ++slot) {
      EXPECT_NEAR(actors[slot].z, 5.0f, 0.01f) << "hero " << slot;
      EXPECT_GT(actors[slot].y, 9.0f);
    }
    std::set<std::pair<int, int>> looks;
    int enemies = 0;
    for (int slot = FIRST_ENEMY_SLOT; slot < ACTOR_COUNT; ++slot) {
      const Actor& enemy = actors[slot];
      if (!enemy.active) continue;
      ++enemies;
      // The body skin tells the variant apart (raider2 borrows raider1 bodies).
      looks.insert({enemy.kind, static_cast<int>(enemy.textures[SKIN_BODY] - textureIds)});
      // Every enemy waits on dry, walkable ground, reachable without a wall jump.
      EXPECT_GT(enemy.z, 4.6f) << "enemy in slot " << slot;
      EXPECT_LT(enemy.z, 7.0f) << "enemy in slot " << slot;
      EXPECT_GE(enemy.x, 8.0f);
      EXPECT_LT(enemy.x, stage->length - 1.0f);
    }
    EXPECT_GE(enemies, 8);
    EXPECT_EQ(looks.size(), 8u) << "each kind and variant appears";
    FreeStage(&stage);
  }
}

}  // namespace
