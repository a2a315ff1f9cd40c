// The side-scrolling camera and its scroll limit, without a window: a small
// map frame and a hand-placed roster, one UpdateCamera per frame.
#include <gtest/gtest.h>

#include <string>

#include "actors/actor.h"
#include "app/frame_timer.h"
#include "app/shared_assets.h"
#include "scene/camera.h"
#include "scene/frame.h"
#include "world/stage.h"

namespace {

// Where somebody stands for the camera; active = false leaves the slot empty.
struct Placement {
  bool active;
  float x, y;
  int life;
};

struct CameraCase {
  const char* name;
  Placement hero1, hero2, enemy;
  float cameraX, cameraY, scrollLimit;
  int frames;               // UpdateCamera calls at 0.05 s
  float wantX, wantY, wantLimit;
};

constexpr Placement NOBODY = {false, 0, 0, 0};
constexpr float RADIUS = 0.5f;

class Camera : public ::testing::Test {
 protected:
  void SetUp() override {
    map = StageMap{30, 100, nullptr};   // 30 rows across, 100 cells along
    stage = &map;
    for (Actor& a : actors) a = Actor{};
    frameDelta = 0.05f;
  }
  void TearDown() override { stage = nullptr; }
  static void Place(int slot, const Placement& p) {
    Actor& a = actors[slot];
    a = Actor{};
    a.active = p.active;
    a.x = p.x;
    a.y = p.y;
    a.life = p.life;
    a.radius = RADIUS;
  }
  StageMap map;
};

TEST_F(Camera, FollowsTheHeroesWithinItsLimits) {
  const CameraCase cases[] = {
      // 6 units/s for 0.05 s towards the next multiple of 4 above the lead.
      {"one frame towards 12", {true, 10.3f, 14, 100}, NOBODY, NOBODY, 8, 14, 16, 1, 8.3f, 14, 16},
      // From 12, a target of 12 would leave the camera where it is.
      {"a hero on a multiple of 4 aims at the next one", {true, 12.0f, 14, 100}, NOBODY, NOBODY, 12, 14, 24, 1, 12.3f, 14, 24},
      {"just below it he aims at that multiple", {true, 11.99f, 14, 100}, NOBODY, NOBODY, 12, 14, 24, 1, 12, 14, 24},
      {"the camera stops 4.05 past the hero's back", {true, 12.0f, 14, 100}, NOBODY, NOBODY, 8, 14, 24, 200, 15.45f, 14, 24},
      {"the leading hero of two sets the target", {true, 9, 14, 100}, {true, 13, 18, 100}, NOBODY, 8, 14, 40, 200, 12.45f,
       16, 40},
      {"first frame of a stage: 0 is raised to 8", {true, 2, 14, 100}, NOBODY, NOBODY, 0, 0, 8, 1, 8, 14, 8},
      {"a present enemy left behind holds the camera", {true, 40, 14, 100}, NOBODY, {true, 5.55f, 14, 30}, 8, 14, 100, 300,
       9, 14, 100},
      {"a dead enemy does not hold it", {true, 40, 14, 100}, NOBODY, {true, 5.55f, 14, 0}, 8, 14, 100, 300, 43.45f, 14,
       100},
      // Within 0.05 of the wall he would pull it back a little every frame.
      {"a hero at the trailing wall holds the camera where it is", {true, 16.5f, 14, 100}, {true, 23, 14, 100}, NOBODY,
       20, 14, 40, 10, 20, 14, 40},
      {"no hero: x and y are kept", NOBODY, NOBODY, {true, 30, 14, 30}, 20, 15, 24, 10, 20, 15, 24},
      {"no hero: still clamped to the stage", NOBODY, NOBODY, NOBODY, 95, 2, 96, 1, 92, 12, 96},
      {"across: the mean of both heroes, clamped 6 before the far side", {true, 9, 26, 100}, {true, 9, 30, 100}, NOBODY, 8,
       14, 16, 1, 8.3f, 24, 16},
  };
  for (const CameraCase& c : cases) {
    SCOPED_TRACE(c.name);
    Place(0, c.hero1);
    Place(1, c.hero2);
    Place(FIRST_ENEMY_SLOT, c.enemy);
    cameraX = c.cameraX;
    cameraY = c.cameraY;
    scrollLimit = c.scrollLimit;
    for (int f = 0; f < c.frames; ++f) UpdateCamera();
    EXPECT_NEAR(cameraX, c.wantX, 1e-4f);
    EXPECT_NEAR(cameraY, c.wantY, 1e-4f);
    EXPECT_FLOAT_EQ(scrollLimit, c.wantLimit);
  }
}

TEST_F(Camera, NeverScrollsBackWhenTheHeroTurnsRound) {
  Place(0, {true, 15, 14, 100});
  cameraX = 8;
  scrollLimit = 24;
  for (int f = 0; f < 100; ++f) UpdateCamera();
  ASSERT_FLOAT_EQ(cameraX, 16);
  actors[0].x = 9;
  for (int f = 0; f < 100; ++f) UpdateCamera();
  EXPECT_FLOAT_EQ(cameraX, 16);
}

TEST_F(Camera, ScrollLimitWaitsForTheEnemyAheadAndMovesOnWhenItDies) {
  Place(0, {true, 14.5f, 14, 100});
  Place(FIRST_ENEMY_SLOT, {true, 19.9f, 14, 10});
  cameraX = 8;
  scrollLimit = 16;
  for (int f = 0; f < 50; ++f) UpdateCamera();
  EXPECT_FLOAT_EQ(scrollLimit, 16);
  EXPECT_FLOAT_EQ(cameraX, 16);   // target 16 reached, and no further
  actors[FIRST_ENEMY_SLOT].life = 0;
  UpdateCamera();
  EXPECT_FLOAT_EQ(scrollLimit, 24);
}

TEST_F(Camera, ScrollLimitMovesOnlyWhenAHeroIsNearIt) {
  Place(0, {true, 13.9f, 14, 100});   // 2.1 short of the limit
  cameraX = 8;
  scrollLimit = 16;
  UpdateCamera();
  EXPECT_FLOAT_EQ(scrollLimit, 16);
  actors[0].x = 14.1f;
  UpdateCamera();
  EXPECT_FLOAT_EQ(scrollLimit, 24);
}

TEST_F(Camera, DeadHeroWithALifeLeftStillCounts) {
  // The hero lying at 5.55 has lives left; his partner runs ahead.
  Place(0, {true, 5.55f, 14, 0});
  actors[0].extraLives = 2;
  Place(1, {true, 40, 14, 100});
  cameraX = 8;
  scrollLimit = 100;
  for (int f = 0; f < 300; ++f) UpdateCamera();
  EXPECT_FLOAT_EQ(cameraX, 9);
  actors[0].extraLives = 0;   // his last life: no longer present
  for (int f = 0; f < 300; ++f) UpdateCamera();
  EXPECT_NEAR(cameraX, 43.45f, 1e-4f);
}

TEST_F(Camera, TranslucentActors) {
  Actor a{};
  EXPECT_FALSE(ActorTranslucent(a));
  a.textures[SKIN_BODY] = &textureIds[8];   // raider1 body1
  EXPECT_FALSE(ActorTranslucent(a));
  a.textures[SKIN_BODY] = &textureIds[10];  // raider1 body3, the ghost
  EXPECT_TRUE(ActorTranslucent(a));
  a.textures[SKIN_BODY] = nullptr;
  a.invulnerable = true;
  EXPECT_TRUE(ActorTranslucent(a));
}

}  // namespace
