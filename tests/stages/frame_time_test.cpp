// Play at 30 to 240 frames a second on the generated stage 1, two heroes:
// the camera never scrolls back, and no hero ends up inside scenery higher
// than his feet. A short frame makes a step small enough to stay within the
// camera's 0.05 margin of the trailing wall, which is where a camera that
// followed the rear hero back went wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "actors/actor.h"
#include "actors/movement.h"
#include "app/controls.h"
#include "bot.h"
#include "harness.h"
#include "scene/camera.h"
#include "harness_stage_folder.h"
#include "world/stage.h"
#include "world/terrain_query.h"

namespace {

// What went wrong over a stretch of play, for the failure message.
struct PlayWatch {
  float cameraStart = 0.0f;
  float previousCamera = 0.0f;
  float worstStepBack = 0.0f;   // the largest single frame's move back
  int framesBack = 0;
  int framesInside = 0;
  std::string firstInside;

  void Start() { cameraStart = previousCamera = cameraX; }
  void AfterStep() {
    const float back = previousCamera - cameraX;
    if (back > 0.0f) {
      ++framesBack;
      worstStepBack = std::max(worstStepBack, back);
    }
    previousCamera = cameraX;
    for (int slot = 0; slot < 2; ++slot) {
      const Actor& hero = actors[slot];
      if (!hero.active || hero.life <= 0) continue;
      const float ground = FootprintGround(stage, hero.x, hero.y, hero.radius);
      if (ground - hero.z < STEP_TOLERANCE) continue;
      if (framesInside++ == 0) {
        std::ostringstream text;
        text << "hero " << slot + 1 << " at " << hero.x << ", " << hero.y << " feet " << hero.z << " in ground "
             << ground << " (camera " << cameraX << ")";
        firstInside = text.str();
      }
    }
  }
};

class FrameTimes : public HarnessStageFolder {
 protected:
  static void Begin(float frameSeconds) {
    HarnessOptions options;
    options.numPlayers = 2;
    options.seed = 1;
    options.frameSeconds = frameSeconds;
    HarnessBegin(options);
    HarnessNewGame();
  }
  static int Frames(float seconds) { return static_cast<int>(std::lround(seconds / harnessOptions.frameSeconds)); }
};

constexpr float FRAME_TIMES[] = {1.0f / 30, 1.0f / 60, 1.0f / 144, 1.0f / 240};

// The bots carry the camera forward, then the rear hero walks back while the
// front one holds right, for 8 s.
TEST_F(FrameTimes, ARearHeroWalkingBackNeverPullsTheCameraBack) {
  for (float frameSeconds : FRAME_TIMES) {
    SCOPED_TRACE(testing::Message() << "1/" << std::lround(1.0f / frameSeconds) << " s frames");
    Begin(frameSeconds);
    ASSERT_TRUE(HarnessLoadStage(1));
    PlayWatch watch;
    BotState bots[2];
    BotInit(&bots[0], 0);
    BotInit(&bots[1], 1);
    watch.Start();
    for (int f = 0; f < Frames(30.0f) && cameraX < 19.0f && !HarnessStageOver(); ++f) {
      BotDecide(&bots[0]);
      BotDecide(&bots[1]);
      HarnessStep();
      watch.AfterStep();
    }
    ASSERT_GE(cameraX, 19.0f) << "the bots did not get the camera going";
    const int rear = actors[0].x <= actors[1].x ? 0 : 1;
    HarnessReleaseAll();
    controlState[rear * CONTROLS_PER_PLAYER + CONTROL_LEFT] = 2;
    controlState[(1 - rear) * CONTROLS_PER_PLAYER + CONTROL_RIGHT] = 2;
    const float cameraBefore = cameraX;
    for (int f = 0; f < Frames(8.0f) && !HarnessStageOver(); ++f) {
      HarnessStep();
      watch.AfterStep();
    }
    EXPECT_EQ(watch.framesBack, 0) << "the camera moved back by up to " << watch.worstStepBack << " a frame, from "
                                   << cameraBefore << " to " << cameraX;
    EXPECT_GE(cameraX, cameraBefore);
    EXPECT_EQ(watch.framesInside, 0) << watch.firstInside;
    HarnessFreeStage();
  }
}

// The bots play the stage as far as a minute takes them.
TEST_F(FrameTimes, PlayByTheBotsNeverScrollsBackNorPutsAHeroInsideScenery) {
  for (float frameSeconds : FRAME_TIMES) {
    SCOPED_TRACE(testing::Message() << "1/" << std::lround(1.0f / frameSeconds) << " s frames");
    Begin(frameSeconds);
    ASSERT_TRUE(HarnessLoadStage(1));
    PlayWatch watch;
    BotState bots[2];
    BotInit(&bots[0], 0);
    BotInit(&bots[1], 1);
    watch.Start();
    for (int f = 0; f < Frames(60.0f) && !HarnessStageOver(); ++f) {
      BotDecide(&bots[0]);
      BotDecide(&bots[1]);
      HarnessStep();
      watch.AfterStep();
    }
    EXPECT_GT(cameraX, watch.cameraStart + 8.0f);   // the stretch was played, not stood still
    EXPECT_EQ(watch.framesBack, 0) << "the camera moved back by up to " << watch.worstStepBack << " a frame";
    EXPECT_EQ(watch.framesInside, 0) << watch.firstInside;
    HarnessFreeStage();
  }
}

}  // namespace
