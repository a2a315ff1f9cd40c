// The simulation's clock: play advances in steps of one fixed length, and a
// frame runs the steps that real time owes it. The main loop, replays, the
// harness and the tests all run play through RunStep.
//
// 1/60 s: the odds per update and the speeds of play were tuned with frames
// of about that length, so a step of it keeps play as it was at 60 Hz. It
// also divides the 0.05 s cap of a frame into whole steps (3).
#pragma once

#include <cstdint>

constexpr int STEPS_PER_SECOND = 60;
constexpr float STEP_SECONDS = 1.0f / STEPS_PER_SECOND;
constexpr int MAX_PLAY_KEYS = 8;   // Space and Escape presses that reach one step

// Space and Escape presses that reach play, in the order pressed: they act at
// the start of the next step, as part of its input.
struct PlayKeys {
  int count;
  int32_t keys[MAX_PLAY_KEYS];
};

// Whole run; outside the game record, since they are real time, not play.
extern double stepTimeOwed;   // seconds of play real time owes, below one step after a frame
extern PlayKeys pendingPlayKeys;

// A Space or Escape press during play: it reaches play in the next step.
void QueuePlayKey(int key);
// One step: its input (taken for the recording, or set from a playback), the
// play keys, the game state machine, then every fresh press becomes held and
// the step clock advances. False when a playback holds the step back (paused
// or over): nothing was run.
bool RunStep();
// A frame's play: the frame time, at most MAX_FRAME_DELTA, is added to what is
// owed and the whole steps owed are run. Returns the steps run.
int RunOwedSteps(float frameSeconds);
// How far real time stands between the last step and the next: 0..1.
float StepBlend();
