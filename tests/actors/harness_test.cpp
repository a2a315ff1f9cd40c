/*
 * Drives the harness and its bot inside the test process, on actors placed by hand. SetUp calls
 * HarnessBegin with a fixed seed and 0.02 s frames; a test then places its actors, calls
 * HarnessStartStage and advances the game with HarnessStep. Bot tests call BotDecide before each
 * step, so that the step acts on the fresh decision. The camera test skips the stepping: it sets
 * the shared camera globals itself and calls HarnessUpdateCamera directly.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "actor_fixture.h"
#include "actors/actor_sound.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "app/shared_assets.h"
#include "bot.h"
#include "harness.h"
#include "sim/step_input.h"
#include "harness_camera.h"
#include "scene/camera.h"

namespace {

class HarnessTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    HarnessOptions options;
    options.frameSeconds = 0.02f;
    options.seed = 5;
    HarnessBegin(options);
  }
};

TEST_F(HarnessTest, TheCameraFollowsTheLeadHeroUpToTheScrollLimit) {
  // One update moves the camera 6 * 0.05 = 0.3. From 11.9 it reaches 12.2, past the hero at 12.0,
  // which shows that it aims beyond him. The two rows with the hero at 14.5 differ only in the
  // enemy: at 19.9 it holds the limit at 16, at 20.0 the limit rises by 8 to 24, so the edge lies
  // 4 past the limit.
  struct {
    const char* name;
    float heroX, cameraAt, limit, enemyX;   // enemyX 0: none
    float cameraAfter, limitAfter;
  } cases[] = {
      {"advances 6 units a second", 10.3f, 8.0f, 16.0f, 0.0f, 8.3f, 16.0f},
      {"a hero on a multiple of 4 aims at the next", 12.0f, 11.9f, 16.0f, 0.0f, 12.2f, 16.0f},
      {"never back", 9.0f, 14.0f, 16.0f, 0.0f, 14.0f, 16.0f},
      {"held by a living enemy just past the limit", 14.5f, 12.0f, 16.0f, 19.9f, 12.3f, 16.0f},
      {"freed when none is left before it", 14.5f, 12.0f, 16.0f, 20.0f, 12.3f, 24.0f},
      {"clamped to the stage start", 2.5f, 0.0f, 8.0f, 0.0f, 8.0f, 8.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the last row's actors, or an enemy left over from it could hold the scroll limit in
    // the next.
    std::memset(actors, 0, sizeof(Actor) * ACTOR_COUNT);
    frameDelta = 0.05f;
    PlaceHero(0, c.heroX, 14.5f);
    if (c.enemyX > 0.0f) PlaceEnemy(2, KIND_RAIDER1, c.enemyX, 14.5f);
    cameraX = c.cameraAt;
    scrollLimit = c.limit;
    HarnessUpdateCamera();
    EXPECT_NEAR(cameraX, c.cameraAfter, 1e-4f);
    EXPECT_EQ(scrollLimit, c.limitAfter);
  }
  // Nobody may be left more than 4 units behind the look-at point.
  std::memset(actors, 0, sizeof(Actor) * ACTOR_COUNT);
  PlaceHero(0, 30.0f, 14.5f);
  PlaceEnemy(2, KIND_RAIDER1, 5.35f, 14.5f);   // left edge 5.35 - 0.3 - 0.05 = 5
  cameraX = 8.9f;
  scrollLimit = 100.0f;
  // At up to 0.3 an update the camera could travel 30 units, so stopping at 9 = 5 + 4 is the
  // enemy's doing.
  for (int frame = 0; frame < 100; ++frame) HarnessUpdateCamera();
  EXPECT_NEAR(cameraX, 9.0f, 1e-4f);
}

TEST_F(HarnessTest, ThePressesOfTheHarnessMakeADoubleTap) {
  Actor* hero = PlaceHero(0, 12.5f, 14.5f);
  HarnessStartStage();
  HarnessPress(CONTROL_RIGHT);
  HarnessStep();
  EXPECT_EQ(hero->state, STATE_WALK);
  HarnessRelease(CONTROL_RIGHT);
  // The gap must be long enough for the hero to stand again, yet short enough for the next press
  // to count as the second tap.
  for (int i = 0; i < 10; ++i) HarnessStep();   // 200 ms later
  EXPECT_EQ(hero->state, STATE_STAND);
  HarnessPress(CONTROL_RIGHT);
  HarnessStep();
  EXPECT_EQ(hero->state, STATE_RUN);
  EXPECT_EQ(controlState[CONTROL_RIGHT], 2);   // promoted after the frame
}

TEST_F(HarnessTest, TheBotDrinksWhenSurrounded) {
  Actor* hero = PlaceHero(0, 12.5f, 14.5f);
  hero->potions = 2;
  PlaceEnemy(2, KIND_RAIDER1, 13.5f, 14.5f);
  PlaceEnemy(3, KIND_RAIDER1, 11.5f, 14.5f);
  PlaceEnemy(4, KIND_RAIDER2, 12.5f, 15.8f);
  HarnessStartStage();
  BotState bot;
  BotInit(&bot, 0);
  // 30 frames of 0.02 s give the bot 0.6 s, enough for the blast to land. The second potion must
  // stay unused.
  for (int frame = 0; frame < 30; ++frame) {
    BotDecide(&bot);
    HarnessStep();
  }
  EXPECT_EQ(bot.potionsDrunk, 1);
  EXPECT_EQ(hero->potions, 1);
  EXPECT_EQ(soundRequests[SOUND_MAGIC], 1);
  for (int slot = 2; slot <= 4; ++slot) EXPECT_LT(actors[slot].life, 50) << "slot " << slot;
}

TEST_F(HarnessTest, TheBotClearsASmallStageWithAStepToJump) {
  // Open ground, then a plateau 1.5 higher from column 20 on.
  for (int row = 0; row < 30; ++row)
    for (int col = 20; col < 60; ++col) SetCell(row, col, 6.5f);
  Actor* hero = PlaceHero(0, 2.5f, 14.5f);
  PlaceEnemy(2, KIND_RAIDER1, 12.5f, 13.5f, 40, 6);
  PlaceEnemy(3, KIND_RAIDER2, 14.5f, 15.5f, 40, 6);
  // The knight stands on the plateau, so the stage cannot be cleared from the lower ground where
  // the hero starts.
  PlaceEnemy(4, KIND_KNIGHT, 40.5f, 14.5f, 60, 8);
  HarnessStartStage();
  BotState bot;
  BotInit(&bot, 0);
  const int64_t limit = static_cast<int64_t>(180.0f * STEPS_PER_SECOND);
  // The step limit, 180 s of game time, ends the loop if the bot gets stuck; the enemy count below
  // then fails the test.
  while (!HarnessStageOver() && harnessSteps < limit) {
    BotDecide(&bot);
    HarnessStep();
  }
  EXPECT_EQ(HarnessEnemiesLeft(), 0);
  EXPECT_TRUE(hero->active);
  EXPECT_GT(bot.jumps, 0);
  EXPECT_GE(hero->score, 140);   // at least the life of all three
  EXPECT_GE(hero->z, 6.5f);      // it got up onto the plateau
}

}  // namespace
