/*
 * Runs the game in fixed steps without a window, taking the place of its loop, clock and keyboard.
 * Callers start with HarnessBegin, load the models, set up a new game and load a stage; each
 * HarnessStep then moves actors, camera, controls and step clock on by one. Presses are stamped
 * with harnessTicks, which comes from game.steps, so timing never depends on real time. The state
 * lives in globals shared with the game, so one process holds one run at a time.
 */
#include "harness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "actors/actor.h"
#include "actors/actor_sound.h"
#include "actors/behaviour.h"
#include "app/step_effects.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "app/shared_assets.h"
#include "flow/game_state.h"
#include "scene/frame.h"
#include "scene/camera.h"
#include "settings/settings.h"
#include "world/stage.h"
#include "sim/game_record.h"
#include "sim/pose_history.h"
#include "sim/random.h"
#include "sim/step.h"

HarnessOptions harnessOptions;
uint32_t harnessTicks = 0;
int64_t harnessSteps = 0;

namespace {
uint32_t jitterState = 1;   // the frames' own numbers: never the game's generator
}

void HarnessBegin(const HarnessOptions& options) {
  harnessOptions = options;
  harnessOptions.frameSeconds = std::min(options.frameSeconds, MAX_FRAME_DELTA);
  SeedGameRandom(&game.random, options.seed);
  // Doubling and adding one keeps the state odd: seed 1 gives 3.
  jitterState = options.seed * 2u + 1u;
  frameDelta = STEP_SECONDS;
  settings.numplayers = options.numPlayers;
  game.flow.players = options.numPlayers;
  difficulty = options.difficulty;
  game.steps = 0;
  harnessTicks = 0;
  harnessSteps = 0;
  ForgetPreviousPoses();
  headlessLights = true;
  ResetControls();
  ResetSoundRequests();
  paused = false;
}

bool HarnessLoadActorModels() {
  for (int k = 0; k < ACTOR_MODEL_COUNT; ++k) {
    if (!LoadModel(ACTOR_MODEL_FILES[k], &actorModels[k])) {
      std::fprintf(stderr, "harness: cannot load %s\n", ACTOR_MODEL_FILES[k]);
      // A failure at index k frees only models 0 to k-1, the ones already loaded, and leaves
      // modelsLoaded unset.
      for (int i = 0; i < k; ++i) FreeModel(&actorModels[i]);
      return false;
    }
  }
  modelsLoaded = true;
  ImposeFrameDurations();
  return true;
}

void HarnessFreeActorModels() {
  if (!modelsLoaded) return;
  for (Model& model : actorModels) FreeModel(&model);
  modelsLoaded = false;
}

void HarnessNewGame() {
  InitHeroes();
  ResetHeroesForGame(harnessOptions.difficulty);
}

void HarnessStartStage() {
  // As a stage start does: camera back to the stage's left end, the limit past the furthest hero.
  actors[0].active = true;
  actors[1].active = harnessOptions.numPlayers == 2;
  double furthest = -1e9;
  for (int slot = 0; slot < 2; ++slot) {
    if (actors[slot].active) furthest = std::max(furthest, static_cast<double>(actors[slot].x));
  }
  // Gives the next multiple of 8 strictly past the hero: x 10.5 gives 16, x 16 gives 24. Slot 0
  // was activated above, so furthest always holds a real position.
  scrollLimit = static_cast<float>(8.0 * std::floor(furthest / 8.0) + 8.0);
  cameraX = 8.0f;
  gameState = GAME_PLAY;
  gameStateTime = 0.0f;
}

bool HarnessLoadStage(int number) {
  char path[64];
  std::snprintf(path, sizeof path, "maps/stage%d.dnmx", number);
  FreeStage(&stage);
  if (!LoadStageLayout(path, &stage)) {
    std::fprintf(stderr, "harness: cannot load %s\n", path);
    return false;
  }
  stageNumber = number;
  HarnessStartStage();
  return true;
}

void HarnessFreeStage() { FreeStage(&stage); }

void HarnessPress(int slot) {
  if (controlSlotDivert) {   // a network game: the bot's keys go to this machine's pad
    controlSlotDivert(slot, true);
    return;
  }
  // The same bookkeeping as a key press, on the harness clock.
  if (controlState[slot] != 0) return;
  controlState[slot] = 1;
  // Saved before pressTicks is overwritten, so the times of the last two presses both survive.
  previousPressTicks[slot] = pressTicks[slot];
  pressTicks[slot] = static_cast<int32_t>(harnessTicks);
}

void HarnessRelease(int slot) {
  if (controlSlotDivert) {
    controlSlotDivert(slot, false);
    return;
  }
  controlState[slot] = 0;
}

void HarnessReleaseAll() {
  for (int slot = 0; slot < CONTROL_SLOT_COUNT; ++slot) controlState[slot] = 0;
}

void HarnessStep() {
  frameDelta = STEP_SECONDS;
  stepEvents = StepEvents{};
  KeepPreviousPoses();
  UpdateActors();
  UpdateCamera();
  PlayStepEvents(stepEvents, STEP_EVENTS_ALL);
  // Runs after the actors, so they see a fresh press as state 1 for one step before it counts as
  // held.
  PromoteControls();
  ++game.steps;
  harnessTicks = StepClockMs(game.steps);
  ++harnessSteps;
  if (gameStateTime < 4.0f) gameStateTime += frameDelta;
}

int HarnessStepsOwed(double* owed) {
  double frame = harnessOptions.frameSeconds;
  if (harnessOptions.jitter) {
    jitterState = jitterState * 1103515245u + 12345u;
    // The 16 bits taken map to 0..1, so the factor runs from 0.5 to 1.5.
    frame *= 0.5 + static_cast<double>((jitterState >> 8) & 0xFFFF) / 65535.0;
  }
  *owed += std::min(frame, static_cast<double>(MAX_FRAME_DELTA));
  int steps = 0;
  // The remainder carries over between frames: with 0.02 s frames and 1/60 s steps, five frames
  // owe 1, 1, 1, 1 and 2 steps. The small tolerance keeps rounding from delaying a step that is
  // due.
  while (*owed >= STEP_SECONDS - 1e-6) {
    *owed -= STEP_SECONDS;
    ++steps;
  }
  if (*owed < 0.0) *owed = 0.0;
  return steps;
}

int HarnessEnemiesLeft() {
  int count = 0;
  for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i) count += actors[i].active ? 1 : 0;
  return count;
}

bool HarnessStageOver() {
  return (!actors[0].active && !actors[1].active) || HarnessEnemiesLeft() == 0;
}

IdleRun HarnessPlayIdle(float seconds, void (*eachStep)(int64_t step)) {
  IdleRun run;
  HarnessReleaseAll();
  int life[2];
  int state[2];
  for (int slot = 0; slot < 2; ++slot) {
    run.startLife[slot] = life[slot] = actors[slot].life;
    state[slot] = actors[slot].state;
  }
  const int64_t first = harnessSteps;
  const int64_t last = first + static_cast<int64_t>(seconds * STEPS_PER_SECOND + 0.5f);
  while (harnessSteps < last && !HarnessStageOver()) {
    HarnessStep();
    for (int slot = 0; slot < 2; ++slot) {
      const Actor& hero = actors[slot];
      // Only a change of state counts, so lying down for many steps is one blow, while going from
      // hurt to down is a second one.
      const bool knocked = hero.state != state[slot] && (hero.state == STATE_HURT || hero.state == STATE_DOWN);
      if (hero.life < life[slot] || knocked) {
        if (run.blows[slot] == 0) run.firstBlow[slot] = (harnessSteps - first) * STEP_SECONDS;
        ++run.blows[slot];
      }
      life[slot] = hero.life;
      state[slot] = hero.state;
    }
    if (eachStep) eachStep(harnessSteps - first);
  }
  run.seconds = (harnessSteps - first) * STEP_SECONDS;
  return run;
}
