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
// The one way play advances: the record, stepped once at its step clock by
// its input in the world as loaded; what the step did beyond the record is
// returned. Nothing else is read: no frame time, no clock, no headless flag.
// The caller advances record.steps once it has taken the step's checkpoint
// (recordings hash a step on its own clock). Play still names the fields of
// the one record through its reference names (actors, gameState, cameraX,
// ...), so record must be game.
StepEvents Step(GameRecord& record, const StepInput& input, const PlayWorld& world);
// The world as this run has it: the loaded stage, the source of a new game's
// seed, and whether a menu follows a game (not without a window).
PlayWorld CurrentPlayWorld();
// A game cut short from outside play (a network game whose partner has
// gone): the recording is written, the stage freed and the main menu shown.
void EndGameFromOutside();
// One step as the frame runs it: its input gathered (the keys and slots since
// the last step, taken for the recording or set from a playback), the map of
// a stage it starts loaded, Step, then its events played and every fresh
// press made held.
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
