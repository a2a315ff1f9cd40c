// Play at 30 to 240 frames a second on the generated stage 1, two heroes:
// the same game at every frame rate, jittered frames included; the camera
// never scrolls back, and no hero ends up inside scenery higher than his feet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/movement.h"
#include "app/controls.h"
#include "bot.h"
#include "harness.h"
#include "scene/camera.h"
#include "scene/interpolation.h"
#include "sim/pose_history.h"
#include "sim/game_record.h"
#include "sim/step.h"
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
  static void Begin(float frameSeconds, bool jitter = false) {
    HarnessOptions options;
    options.numPlayers = 2;
    options.seed = 1;
    options.frameSeconds = frameSeconds;
    options.jitter = jitter;
    HarnessBegin(options);
    // A fresh roster, as a new game of the program has: nothing of the last run may reach this one.
    for (Actor& actor : actors) actor = Actor{};
    HarnessNewGame();
    owed = 0.0;
  }
  static int Steps(float seconds) { return static_cast<int>(std::lround(seconds * STEPS_PER_SECOND)); }
  // The steps the next frame of the harness's loop owes, as the game's loop owes them.
  static int StepsOfAFrame() { return HarnessStepsOwed(&owed); }
  static double owed;
};
double FrameTimes::owed = 0.0;

constexpr float FRAME_TIMES[] = {1.0f / 30, 1.0f / 60, 1.0f / 75, 1.0f / 144, 1.0f / 240};

// The bots play 40 s of the stage; the whole game record is hashed at the end
// and every 5 s. Any frame time, steady or jittered, gives the same game.
TEST_F(FrameTimes, TheSameSeedPlaysTheSameGameAtEveryFrameTime) {
  std::vector<uint32_t> first;
  for (int run = 0; run < 7; ++run) {
    const bool jitter = run >= 5;
    const float frameSeconds = jitter ? (run == 5 ? 1.0f / 60 : 1.0f / 144) : FRAME_TIMES[run];
    SCOPED_TRACE(testing::Message() << "1/" << std::lround(1.0f / frameSeconds) << " s frames"
                                    << (jitter ? ", jittered" : ""));
    Begin(frameSeconds, jitter);
    ASSERT_TRUE(HarnessLoadStage(1));
    BotState bots[2];
    BotInit(&bots[0], 0);
    BotInit(&bots[1], 1);
    std::vector<uint32_t> hashes;
    int frames = 0;
    while (harnessSteps < Steps(40.0f) && !HarnessStageOver()) {
      ++frames;
      for (int k = StepsOfAFrame(); k > 0 && harnessSteps < Steps(40.0f) && !HarnessStageOver(); --k) {
        BotDecide(&bots[0]);
        BotDecide(&bots[1]);
        HarnessStep();
        if (harnessSteps % Steps(5.0f) == 0) hashes.push_back(HashGameRecord(game));
      }
    }
    hashes.push_back(HashGameRecord(game));
    // The frames really were of the length asked for.
    if (!jitter) {
      EXPECT_NEAR(frames, 40.0f / frameSeconds, 40.0f / frameSeconds * 0.02f + 2.0f);
    }
    EXPECT_GT(actors[0].score + actors[1].score, 0);   // a fight took place
    if (first.empty()) first = hashes;
    EXPECT_EQ(hashes, first);
    HarnessFreeStage();
  }
}

// A hero walking right at constant speed, drawn at 144 Hz with frames of 6
// and 7 ms by turns: the drawn position moves by the walking speed times each
// frame's own time, where the last step's position alone moves by a whole
// step or by nothing.
TEST_F(FrameTimes, AWalkDrawnAt144HzMovesEvenlyOnScreen) {
  Begin(1.0f / 144);
  ASSERT_TRUE(HarnessLoadStage(1));
  HarnessReleaseAll();
  Actor& hero = actors[0];
  // Out of reach of the enemies, on the flat ground the stage starts on.
  for (int slot = FIRST_ENEMY_SLOT; slot < ACTOR_COUNT; ++slot) actors[slot].active = false;
  HarnessPress(CONTROL_RIGHT);
  for (int k = 0; k < 30; ++k) HarnessStep();   // into the walk
  ASSERT_EQ(hero.state, STATE_WALK);

  double owed = 0.0;
  float lastBlended = 0.0f, lastStepped = 0.0f;
  float lowRate = 1e9f, highRate = 0.0f, lowJump = 1e9f, highJump = 0.0f;
  for (int frame = 0; frame < 288; ++frame) {   // two seconds
    const double seconds = frame % 2 == 0 ? 0.006 : 0.007;
    for (owed += seconds; owed >= STEP_SECONDS - 1e-6; owed -= STEP_SECONDS) HarnessStep();
    ASSERT_EQ(hero.state, STATE_WALK) << "frame " << frame;
    const float blend = static_cast<float>(owed / STEP_SECONDS);
    ApplyBlendedPoses(blend);
    const float drawn = hero.x;
    RestorePlayPoses();
    if (frame > 0) {
      const float rate = (drawn - lastBlended) / static_cast<float>(seconds);
      lowRate = std::min(lowRate, rate);
      highRate = std::max(highRate, rate);
      const float jump = hero.x - lastStepped;
      lowJump = std::min(lowJump, jump);
      highJump = std::max(highJump, jump);
    }
    lastBlended = drawn;
    lastStepped = hero.x;
  }
  const float speed = hero.walkSpeed;
  std::printf("144 Hz, 6/7 ms frames: drawn speed %.4f..%.4f units/s (walk %.2f), spread %.3f%%; "
              "without the blend a frame moves %.4f..%.4f units\n",
              lowRate, highRate, speed, 100.0f * (highRate - lowRate) / speed, lowJump, highJump);
  EXPECT_NEAR(lowRate, speed, speed * 0.01f);
  EXPECT_NEAR(highRate, speed, speed * 0.01f);
  // What the blend mends: a frame shows a whole step's move or none.
  EXPECT_FLOAT_EQ(lowJump, 0.0f);
  EXPECT_NEAR(highJump, speed * STEP_SECONDS, 1e-3f);
  HarnessFreeStage();
}

// A copy of the game record taken in play, restored later, runs on to exactly
// the same game: the record holds everything a step reads and writes.
TEST_F(FrameTimes, ARestoredRecordRunsOnExactlyAsBefore) {
  Begin(1.0f / 60);
  ASSERT_TRUE(HarnessLoadStage(1));
  BotState bots[2];
  BotInit(&bots[0], 0);
  BotInit(&bots[1], 1);
  auto play = [&bots](int steps) {
    for (int k = 0; k < steps && !HarnessStageOver(); ++k) {
      BotDecide(&bots[0]);
      BotDecide(&bots[1]);
      HarnessStep();
    }
  };
  play(Steps(10.0f));
  const GameRecord saved = game;
  BotState savedBots[2] = {bots[0], bots[1]};
  EXPECT_TRUE(SameGameRecord(saved, game));
  play(Steps(10.0f));
  const GameRecord later = game;
  const uint32_t laterHash = HashGameRecord(game);
  ASSERT_FALSE(SameGameRecord(saved, later)) << "ten seconds of play changed nothing";
  EXPECT_NE(HashGameRecord(saved), laterHash);

  game = saved;
  bots[0] = savedBots[0];
  bots[1] = savedBots[1];
  play(Steps(10.0f));
  EXPECT_TRUE(SameGameRecord(game, later));
  EXPECT_EQ(HashGameRecord(game), laterHash);
  HarnessFreeStage();
}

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
    for (int f = 0; f < Steps(30.0f) && cameraX < 19.0f && !HarnessStageOver(); ++f) {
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
    for (int f = 0; f < Steps(8.0f) && !HarnessStageOver(); ++f) {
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
    for (int f = 0; f < Steps(60.0f) && !HarnessStageOver(); ++f) {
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
