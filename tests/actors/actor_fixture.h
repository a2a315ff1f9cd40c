// A small world for actor tests: a grid of cells built in code, a cleared
// roster, fixed frame time and ticks, and actor models with chosen animation
// lengths written with the content writers and read back with LoadModel.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "actors/actor.h"
#include "assets/model.h"
#include "world/stage.h"

// Animation lengths ((frames - 1) * duration) of the test models, in seconds.
constexpr float TEST_FRAME_DURATION = 0.1f;
constexpr int TEST_WALK_FRAMES = 5;        // walk/stand/run loop 0.4 s
constexpr int TEST_ATTACK_FRAMES = 5;      // attack strikes at 1.25 * 0.4 = 0.5 s
constexpr int TEST_DOWN_FRAMES = 4;        // knock-back length 0.3 s
constexpr int TEST_GET_UP_FRAMES = 6;      // 0.5 s
constexpr int TEST_JUMP_FRAMES = 4;        // rising pose 0.3 s (body model)

class ActorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Every cell at groundHeight.
  void MakeStage(int width, int length, float groundHeight);
  void SetCell(int row, int column, float height);
  Actor* PlaceHero(int slot, float x, float y);
  // An enemy of kind at (x, y) standing on the ground, with the test models.
  Actor* PlaceEnemy(int slot, int kind, float x, float y, int life = 50, int damage = 10);
  // Places the actor's feet on whatever is under it.
  void Settle(Actor* actor);
  // What the frame does after a step: plays the step's events, then clears them.
  void PlayStepsEvents();

  StageMap map{};
  std::vector<StageCell> cells;
  Model weaponModel{};
  Model bodyModel{};
  std::string folder;
};
