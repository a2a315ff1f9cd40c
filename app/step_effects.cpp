#include "app/step_effects.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "actors/actor_sound.h"
#include "app/errors.h"
#include "flow/game_state.h"
#include "flow/menu.h"
#include "flow/music.h"
#include "scene/camera.h"
#include "scene/frame.h"
#include "scene/hit_sparks.h"
#include "scene/shake.h"
#include "settings/texts.h"
#include "world/stage.h"

bool headlessLights = false;

void LoadStageForNextStep() {
  const int number = StageTheNextStepLoads();
  if (number == 0) return;
  char path[64];
  std::snprintf(path, sizeof path, "maps/stage%d.dnmx", number);
  // Without a window the areas are read as text only: no GL context to take their pieces.
  if (!ReadStageMap(path, &stage, !headlessGame)) {
    // The box names the file and, when the loader knows it, why.
    const std::string named = stageLoadProblem.empty() ? std::string(path) : std::string(path) + " (" + stageLoadProblem + ")";
    FatalErrorF(texts[TEXT_STAGE_LOAD_FAILED], named.c_str());
  }
}

void PlayStepEvents(const StepEvents& events, StepEventsPlayed which) {
  // In the order the step did them when it did them itself: the stage and the
  // menu first, then the lights (a lost lamp takes the step's fade level),
  // then what is seen and heard.
  if (events.stageFreed) FreeStage(&stage);
  // Without a window there is no title scene, no view and no light.
  if (events.menuLeft && !headlessGame) LeaveMenu();
  if (events.playViewSet && !headlessGame) {
    SetPlayProjection();
    SetWorldLights();
  }
  if (events.menuEntered) {
    EnterMenu(events.score);
    SetMenuPage(events.menuPage, false);
  }
  if (!headlessGame) ApplyHeroLamps(events.lamps);
  if (events.music == STEP_MUSIC_MENU) PlayMusic(MENU_MUSIC_FILE, MENU_MUSIC_VOLUME);
  if (events.music == STEP_MUSIC_GAME) PlayMusic(GAME_MUSIC_FILE, GAME_MUSIC_VOLUME);
  if (events.fadeSet && !headlessGame) SetFadeLevel(events.fadeLevel);
  if (!headlessLights) {
    for (int slot = 0; slot < 2; ++slot)
      if (events.lampLost[slot]) ApplyHeroLampLost(slot, fadeLevel);
  }
  if (which == STEP_EVENTS_ALL) {
    for (int i = 0; i < events.soundCount; ++i) PlayStepSound(events.sounds[i]);
    for (int i = 0; i < events.sparkCount; ++i) {
      const StepSpark& spark = events.sparks[i];
      RecordHitSpark(spark.x, spark.y, spark.z, spark.scale, spark.victim);
    }
    for (int i = 0; i < events.shakeCount; ++i) StartScreenShake(events.shakes[i]);
  }
  if (events.quit) std::exit(0);   // the exit handler saves and frees
}
