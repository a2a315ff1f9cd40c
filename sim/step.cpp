#include "sim/step.h"

#include <algorithm>
#include <cassert>

#include "actors/behaviour.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "app/replay.h"
#include "app/step_effects.h"
#include "flow/game_state.h"
#include "flow/menu_keys.h"
#include "settings/settings.h"
#include "sim/game_record.h"
#include "sim/pose_history.h"
#include "world/stage.h"

double stepTimeOwed = 0.0;
void (*playKeyDivert)(int key) = nullptr;

void QueuePlayKey(int key) {
  if (playKeyDivert) {
    playKeyDivert(key);
    return;
  }
  if (pendingPlayKeys.count < MAX_PLAY_KEYS) pendingPlayKeys.keys[pendingPlayKeys.count++] = key;
}

StepEvents Step(GameRecord& record, const StepInput& input, const PlayWorld& world) {
  assert(&record == &game && "play reaches its record through the reference names of game's fields");
  // Play's rules still read their time from the frame timer's variable (their
  // unit tests drive them at other lengths); a step pins it to the step's
  // length and gives the caller's back, so no frame time reaches play.
  const float callersFrameTime = frameDelta;
  frameDelta = STEP_SECONDS;
  record.controls = input.controls;
  stepEvents = StepEvents{};
  for (int k = 0; k < input.keys.count; ++k) PlayKeyReachesPlay(input.keys.keys[k]);
  GameStep(world);
  frameDelta = callersFrameTime;
  return stepEvents;
}

PlayWorld CurrentPlayWorld() { return PlayWorld{stage, gameSource, !headlessGame}; }

void EndGameFromOutside() {
  SaveRecording();
  StepEvents events{};
  CutGameShort(!headlessGame, &events);
  PlayStepEvents(events, STEP_EVENTS_ALL);
}

namespace {

bool RunOneStep(StepEventsPlayed played) {
  // What drawing animates between steps runs on the step's length unless the
  // frame sets its own (the main loop does); play never reads it.
  frameDelta = STEP_SECONDS;
  StepInput input;
  input.keys = pendingPlayKeys;
  pendingPlayKeys.count = 0;
  stepEvents = StepEvents{};   // a playback held back below leaves no events of an old step
  if (!ReplayStepBegins(&input.keys)) return false;
  KeepPreviousPoses();
  LoadStageForNextStep();
  input.controls = game.controls;
  const StepEvents events = Step(game, input, CurrentPlayWorld());
  PlayStepEvents(events, played);
  ReplayStepEnds();
  PromoteControls();
  ++game.steps;   // after the recording's checkpoint, which was always taken on the step's own clock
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
      stepTimeOwed = 0.0;
      break;
    }
    stepTimeOwed -= STEP_SECONDS;
    ++run;
  }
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
