#include "harness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "actors/actor.h"
#include "actors/actor_sound.h"
#include "actors/behaviour.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "app/shared_assets.h"
#include "flow/game_state.h"
#include "scene/frame.h"
#include "scene/camera.h"
#include "settings/settings.h"
#include "world/stage.h"

HarnessOptions harnessOptions;
uint32_t harnessTicks = 0;
int64_t harnessFrames = 0;

namespace {
double harnessSeconds = 0.0;   // exact clock behind harnessTicks
}

void HarnessBegin(const HarnessOptions& options) {
  harnessOptions = options;
  std::srand(options.seed);
  frameDelta = std::min(options.frameSeconds, MAX_FRAME_DELTA);
  settings.numplayers = options.numPlayers;
  difficulty = options.difficulty;
  harnessSeconds = 0.0;
  harnessTicks = 0;
  harnessFrames = 0;
  useOverrideTicks = true;
  overrideTicks = 0;
  headlessLights = true;
  ResetControls();
  ResetSoundRequests();
  paused = false;
}

bool HarnessLoadActorModels() {
  for (int k = 0; k < ACTOR_MODEL_COUNT; ++k) {
    if (!LoadModel(ACTOR_MODEL_FILES[k], &actorModels[k])) {
      std::fprintf(stderr, "harness: cannot load %s\n", ACTOR_MODEL_FILES[k]);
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
  // The same bookkeeping as a key press, on the harness clock.
  if (controlState[slot] != 0) return;
  controlState[slot] = 1;
  previousPressTicks[slot] = pressTicks[slot];
  pressTicks[slot] = static_cast<int32_t>(harnessTicks);
}

void HarnessRelease(int slot) { controlState[slot] = 0; }

void HarnessReleaseAll() {
  for (int slot = 0; slot < CONTROL_SLOT_COUNT; ++slot) controlState[slot] = 0;
}

void HarnessStep() {
  overrideTicks = harnessTicks;
  UpdateActors();
  UpdateCamera();
  PromoteControls();
  harnessSeconds += frameDelta;
  harnessTicks = static_cast<uint32_t>(harnessSeconds * 1000.0);
  ++harnessFrames;
  if (gameStateTime < 4.0f) gameStateTime += frameDelta;
}

int HarnessEnemiesLeft() {
  int count = 0;
  for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i) count += actors[i].active ? 1 : 0;
  return count;
}

bool HarnessStageOver() {
  return (!actors[0].active && !actors[1].active) || HarnessEnemiesLeft() == 0;
}

IdleRun HarnessPlayIdle(float seconds, void (*eachFrame)(int64_t frame)) {
  IdleRun run;
  HarnessReleaseAll();
  int life[2];
  int state[2];
  for (int slot = 0; slot < 2; ++slot) {
    run.startLife[slot] = life[slot] = actors[slot].life;
    state[slot] = actors[slot].state;
  }
  const int64_t first = harnessFrames;
  const int64_t last = first + static_cast<int64_t>(seconds / harnessOptions.frameSeconds + 0.5f);
  while (harnessFrames < last && !HarnessStageOver()) {
    HarnessStep();
    for (int slot = 0; slot < 2; ++slot) {
      const Actor& hero = actors[slot];
      const bool knocked = hero.state != state[slot] && (hero.state == STATE_HURT || hero.state == STATE_DOWN);
      if (hero.life < life[slot] || knocked) {
        if (run.blows[slot] == 0) run.firstBlow[slot] = (harnessFrames - first) * harnessOptions.frameSeconds;
        ++run.blows[slot];
      }
      life[slot] = hero.life;
      state[slot] = hero.state;
    }
    if (eachFrame) eachFrame(harnessFrames - first);
  }
  run.seconds = (harnessFrames - first) * harnessOptions.frameSeconds;
  return run;
}
