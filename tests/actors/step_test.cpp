// The step as a function: what it gives depends on its record, input and
// world only, never on the frame's time or on whether a window is open.
#include <gtest/gtest.h>

#include <vector>

#include "actor_fixture.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "app/step_effects.h"
#include "flow/game_state.h"
#include "sim/game_record.h"
#include "sim/step.h"

namespace {

class StepTest : public ActorTest {
 protected:
  PlayWorld World(bool recorded, bool menuAfterGame) const { return PlayWorld{&map, {recorded, 77u}, menuAfterGame}; }
};

// The hero walks right into a raider and strikes every half second.
StepInput InputAt(int step) {
  StepInput input{};
  input.controls = game.controls;
  input.controls.state[CONTROL_RIGHT] = 2;
  input.controls.state[CONTROL_ATTACK] = step % 30 == 0 ? 1 : 0;
  return input;
}

TEST_F(StepTest, TheRecordIsTheSameWhateverTheFrameTimeOrWindow) {
  PlaceHero(0, 22.0f, 14.0f);
  PlaceEnemy(FIRST_ENEMY_SLOT, KIND_RAIDER1, 25.0f, 14.0f);
  gameState = GAME_PLAY;
  gameStateTime = 4.0f;
  const GameRecord start = game;

  struct Outside {
    const char* name;
    float frameTime;
    bool headless;
  };
  const Outside outsides[] = {
      {"a step's own length, with a window", STEP_SECONDS, false},
      {"the longest frame, headless", MAX_FRAME_DELTA, true},
      {"a tiny frame, with a window", 0.001f, false},
  };
  std::vector<std::vector<uint8_t>> first;
  for (const Outside& outside : outsides) {
    SCOPED_TRACE(outside.name);
    game = start;
    headlessGame = outside.headless;
    std::vector<std::vector<uint8_t>> bytes;
    for (int step = 0; step < 150; ++step) {
      frameDelta = outside.frameTime;
      Step(game, InputAt(step), World(false, true));
      EXPECT_EQ(frameDelta, outside.frameTime) << "the caller's frame time is left as it was";
      ++game.steps;
      bytes.emplace_back();
      SaveGameRecord(game, &bytes.back());
    }
    if (first.empty()) {
      first = bytes;
      ASSERT_NE(first.front(), first.back()) << "the fixture must play, or nothing is compared";
      EXPECT_GT(game.actors[0].x, 22.5f);
    } else {
      for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], first[i]) << "step " << i;
    }
  }
  headlessGame = false;
}

// A lost game's fade ends: whether a menu follows is the world's to say, and
// the step says so in its events.
TEST_F(StepTest, WhatFollowsAGameIsTheWorldsToSay) {
  struct Case {
    const char* name;
    bool recorded;
    bool menuAfterGame;
    int32_t wantState;
  };
  const Case cases[] = {
      {"a game played here: the high scores", false, true, GAME_MENU_FADE_IN},
      {"a recording played back: no menu", true, true, GAME_START},
      {"nothing shows a menu: no menu", false, false, GAME_START},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (Actor& a : game.actors) a = Actor{};
    gameState = GAME_STAGE_FADE_OUT;
    gameStateTime = 1.0f;   // the step takes it past the fade's second
    const StepEvents events = Step(game, InputAt(1), World(c.recorded, c.menuAfterGame));
    EXPECT_EQ(gameState, c.wantState);
    EXPECT_TRUE(events.gameEnded);
    EXPECT_TRUE(events.stageFreed);
    EXPECT_EQ(events.menuEntered, c.wantState == GAME_MENU_FADE_IN);
    if (events.menuEntered) {
      EXPECT_EQ(events.menuPage, MENU_PAGE_HIGH_SCORES);
    }
  }
}

}  // namespace
