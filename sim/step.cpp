/*
 * Turns real time into whole simulation steps. Frame time collects in stepTimeOwed, RunOwedSteps
 * spends it a step at a time, and StepBlend gives the remainder as a fraction of a step. Normal,
 * repeated and headless runs share RunOneStep, whose order matters: input is settled first, poses
 * are kept before GameStep changes them, and the clock advances last.
 */
#include "sim/step.h"

#include <algorithm>

#include "actors/behaviour.h"
#include "app/controls.h"
#include "flow/menu_keys.h"
#include "app/frame_timer.h"
#include "app/replay.h"
#include "app/step_effects.h"
#include "flow/game_state.h"
#include "flow/menu_keys.h"
#include "settings/settings.h"
#include "sim/pose_history.h"
#include "sim/game_record.h"

double stepTimeOwed = 0.0;
void (*playKeyDivert)(int key) = nullptr;

void QueuePlayKey(int key) {
  if (playKeyDivert) {
    playKeyDivert(key);
    return;
  }
  // Presses beyond MAX_PLAY_KEYS waiting for one step are dropped.
  if (pendingPlayKeys.count < MAX_PLAY_KEYS) pendingPlayKeys.keys[pendingPlayKeys.count++] = key;
}

namespace {

bool RunOneStep(StepEventsPlayed played) {
  // Play's time is the step's length; its milliseconds are the record's step clock.
  frameDelta = STEP_SECONDS;
  PlayKeys keys = pendingPlayKeys;
  pendingPlayKeys.count = 0;
  stepEvents = StepEvents{};
  if (!ReplayStepBegins(&keys)) return false;
  KeepPreviousPoses();
  for (int k = 0; k < keys.count; ++k) PlayKeyReachesPlay(keys.keys[k]);
  LoadStageForNextStep();
  GameStep();
  PlayStepEvents(stepEvents, played);
  ReplayStepEnds();
  // After GameStep, so that a fresh press still reads as fresh during the step that first sees it.
  PromoteControls();
  ++game.steps;
  return true;
}

}  // namespace

bool RunStep() { return RunOneStep(STEP_EVENTS_ALL); }

bool RunStepAgain() { return RunOneStep(STEP_EVENTS_LIGHTS_ONLY); }

int RunOwedSteps(float frameSeconds) {
  stepTimeOwed += std::min(std::max(frameSeconds, 0.0f), MAX_FRAME_DELTA);
  int run = 0;
  // A hair below a whole step still counts as one, so that frames of exactly
  // 1/60 s never fall a step behind by rounding.
  while (stepTimeOwed >= STEP_SECONDS - 1e-6) {
    if (!RunStep()) {
      // Dropping the debt keeps a held playback from catching up in a burst when it resumes.
      stepTimeOwed = 0.0;
      break;
    }
    stepTimeOwed -= STEP_SECONDS;
    ++run;
  }
  // The tolerance above can overdraw by up to a millionth of a second.
  if (stepTimeOwed < 0.0) stepTimeOwed = 0.0;
  return run;
}

float StepBlend() {
  return static_cast<float>(std::min(std::max(stepTimeOwed / STEP_SECONDS, 0.0), 1.0));
}

int RunHeadlessPlayback(const Replay& replay) {
  drawFrames = false;
  headlessGame = true;
  headlessLights = true;
  settings.enablemusic = false;
  BeginPlayback(replay, REPLAY_HEADLESS);
  while (PlaybackRunning()) {
    if (!RunStep()) break;
  }
  return FinishPlayback();
}
