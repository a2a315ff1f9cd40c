/*
 * Builds the small world an actor test runs in and clears it away afterwards. SetUp writes two
 * models to a temporary folder, loads them back, then puts the roster, clocks, camera, random seed
 * and a flat stage of 30 by 60 cells into known states. Most of that is global state shared with
 * the actor code, so it is set afresh for each test. Actors can be placed only after SetUp,
 * because placing one takes the loaded models and reads the ground from the current stage.
 */
#include "actor_fixture.h"
#include "sim/game_record.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "actors/actor_sound.h"
#include "actors/behaviour.h"
#include "app/step_effects.h"
#include "actors/movement.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "content/writers/writers.h"
#include "flow/game_state.h"
#include "scene/camera.h"
#include "settings/settings.h"
#include "world/terrain_query.h"

namespace {

// One vertex, no triangles: enough for LoadModel and for animation lengths.
ModelData TimingModel(int jumpFrames) {
  ModelData data;
  data.vertexCount = 1;
  for (int state = 0; state < ACTOR_STATE_COUNT; ++state) {
    int frames = 2;
    switch (state) {
      case STATE_STAND: case STATE_WALK: case STATE_RUN: frames = TEST_WALK_FRAMES; break;
      case STATE_ATTACK1: case STATE_ATTACK2: case STATE_ATTACK3: case STATE_JUMP_ATTACK:
        frames = TEST_ATTACK_FRAMES; break;
      case STATE_DOWN: frames = TEST_DOWN_FRAMES; break;
      case STATE_GET_UP: frames = TEST_GET_UP_FRAMES; break;
      case STATE_JUMP: frames = jumpFrames; break;
      default: break;
    }
    ModelAnimationData animation;
    animation.frameDuration = TEST_FRAME_DURATION;
    for (int f = 0; f < frames; ++f) {
      ModelFrameData frame;
      frame.positions = {0.0f, 0.0f, static_cast<float>(f)};
      animation.frames.push_back(frame);
    }
    data.animations.push_back(animation);
  }
  return data;
}

}  // namespace

void ActorTest::SetUp() {
  // mkdtemp writes the folder's name over the X's, so this must be a writable array and not a
  // literal.
  char pattern[] = "/tmp/dm-actors-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  folder = pattern;
  const std::string weaponPath = folder + "/weapon.dnm";
  const std::string bodyPath = folder + "/body.dnm";
  // The weapon's jump has 2 frames (0.1 s) and the body's 4 (0.3 s), so timing read from the wrong
  // model shows up in a test.
  ASSERT_TRUE(WriteModelFile(weaponPath, TimingModel(2)));
  ASSERT_TRUE(WriteModelFile(bodyPath, TimingModel(TEST_JUMP_FRAMES)));
  ASSERT_TRUE(LoadModel(weaponPath.c_str(), &weaponModel));
  ASSERT_TRUE(LoadModel(bodyPath.c_str(), &bodyModel));

  std::memset(actors, 0, sizeof(Actor) * ACTOR_COUNT);
  game.flow.players = 1;
  difficulty = 1;
  ResetControls();
  frameDelta = 0.05f;
  cameraX = 20.0f;
  scrollLimit = 1000.0f;
  stageNumber = 2;
  game.steps = 6000;   // 100 s on the step clock
  headlessLights = true;
  ResetSoundRequests();
  stepEvents = StepEvents{};
  SeedGameRandom(&game.random, 1);
  MakeStage(30, 60, 5.0f);
}

void ActorTest::TearDown() {
  stage = nullptr;
  // Clear the roster before freeing the models, as actors hold plain pointers to them.
  std::memset(actors, 0, sizeof(Actor) * ACTOR_COUNT);
  FreeModel(&weaponModel);
  FreeModel(&bodyModel);
  std::remove((folder + "/weapon.dnm").c_str());
  std::remove((folder + "/body.dnm").c_str());
  // rmdir takes only an empty folder, so both files go first.
  rmdir(folder.c_str());
}

void ActorTest::MakeStage(int width, int length, float groundHeight) {
  cells.assign(static_cast<size_t>(width) * length, StageCell{groundHeight, nullptr});
  map.width = width;
  map.length = length;
  // assign may move the cells, so the pointer is taken again on each call.
  map.cells = cells.data();
  stage = &map;
}

void ActorTest::SetCell(int row, int column, float height) {
  // Rows run along y and columns along x: in a stage 60 long, row 2, column 21 is cell 2 * 60 + 21
  // = 141.
  cells[static_cast<size_t>(row) * map.length + column].height = height;
}

Actor* ActorTest::PlaceHero(int slot, float x, float y) {
  Actor* hero = &actors[slot];
  // Tests place a hero in the same slot again and again; zeroing drops the last case's timers and
  // protection.
  std::memset(hero, 0, sizeof *hero);
  hero->active = true;
  hero->kind = KIND_HERO;
  hero->state = STATE_STAND;
  hero->previousState = STATE_STAND;
  hero->facing = 2;
  hero->x = x;
  hero->y = y;
  hero->life = HERO_LIFE;
  hero->damage = HERO_DAMAGE;
  hero->radius = 0.3f;
  hero->height = 1.75f;
  hero->walkSpeed = 3.0f;
  hero->runSpeed = 6.0f;
  hero->fallSpeed = 6.0f;
  hero->downTime = 1.0f;
  hero->leapTime = 0.41f;
  hero->hurtTime = 0.3f;
  hero->hitRadius = 0.45f;
  hero->reach = 1.0f;
  hero->hitHeight = 1.2f;
  hero->extraLives = HERO_EXTRA_LIVES;
  hero->potions = 5;
  hero->models[PART_BODY] = &bodyModel;
  hero->models[PART_WEAPON] = &weaponModel;
  Settle(hero);
  return hero;
}

Actor* ActorTest::PlaceEnemy(int slot, int kind, float x, float y, int life, int damage) {
  SetUpEnemy(slot, kind, 0, 0, 0, life, damage);
  Actor* enemy = &actors[slot];
  enemy->x = x;
  enemy->y = y;
  // No part set by SetUpEnemy may stay, or its animation lengths could replace the test's.
  for (Model*& part : enemy->models) part = nullptr;
  enemy->models[PART_BODY] = &bodyModel;
  enemy->models[PART_WEAPON] = &weaponModel;
  Settle(enemy);
  return enemy;
}

void ActorTest::Settle(Actor* actor) {
  // Needs position and radius set first. It asks the stage alone, so an actor placed over another
  // still gets the ground's height.
  actor->z = FootprintGround(stage, actor->x, actor->y, actor->radius);
  actor->previousZ = actor->z;
}

void ActorTest::PlayStepsEvents() {
  PlayStepEvents(stepEvents, STEP_EVENTS_ALL);
  stepEvents = StepEvents{};
}
