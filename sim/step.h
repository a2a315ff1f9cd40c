// The simulation's clock: play advances in steps of one fixed length (see
// sim/step_input.h), and a frame runs the steps that real time owes it. The
// main loop, replays, the harness and the tests all run play through RunStep.
#pragma once

#include <cstdint>

#include "sim/step_input.h"

struct Replay;

// Whole run; outside the game record, since it is real time, not play.
extern double stepTimeOwed;   // seconds of play real time owes, below one step after a frame

// While a network game runs, Space and Escape go to this machine's pad (null otherwise).
extern void (*playKeyDivert)(int key);

// A Space or Escape press during play: it reaches play in the next step.
void QueuePlayKey(int key);
// One step: its input (taken for the recording, or set from a playback), the
// play keys, the map of a stage it starts, the game state machine, then its
// events played, every fresh press becomes held and the step clock advances.
// False when a playback holds the step back (paused or over): nothing was run.
bool RunStep();
// RunStep for a step rollback runs again: what it did was seen and heard the
// first time, so no sound, spark or shake comes of it.
bool RunStepAgain();
// A frame's play: the frame time, at most MAX_FRAME_DELTA, is added to what is
// owed and the whole steps owed are run. Returns the steps run.
int RunOwedSteps(float frameSeconds);
// How far real time stands between the last step and the next: 0..1.
float StepBlend();
// A whole playback without a window, from the data folder with the actor
// models loaded: every step of the recording run and checked.
int RunHeadlessPlayback(const Replay& replay);
