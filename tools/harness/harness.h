// Runs the real actor update and the camera step by step without a window,
// an audio device or a clock: the game's fixed step, fixed seed, the step
// clock and scripted control slots. Tests, the bot and benchmarks drive the
// game with it. The frame time only paces the loop that owes the steps.
#pragma once

#include <cstdint>

struct HarnessOptions {
  float frameSeconds = 0.02f;   // real time of a frame of the harness's loop, at most 0.05
  bool jitter = false;          // frames vary between half and one and a half frameSeconds
  unsigned seed = 1;            // seed of the game's generator
  int numPlayers = 1;           // 1 or 2
  int difficulty = 1;           // 0 easy, 1 normal, 2 hard
};

// Whole harness run.
extern HarnessOptions harnessOptions;
extern uint32_t harnessTicks;   // ms of the step clock since HarnessBegin; the tick count the actors see
extern int64_t harnessSteps;    // steps run since HarnessBegin

// Seeds the game's generator, sets the step clock to 0 and the loop's frame
// time, releases every control and switches the GL and clock seams of the
// actors to their headless forms. Leaves the roster alone.
void HarnessBegin(const HarnessOptions& options);
// Loads the 24 actor models from the current folder (the data folder) and
// imposes their frame durations; false, with nothing fatal, when one is missing.
bool HarnessLoadActorModels();
void HarnessFreeActorModels();
// A new game: InitHeroes, ResetHeroesForGame and the heroes' slots activated.
void HarnessNewGame();
// Reads "maps/stage<number>.dnmx" (cells and roster, areas as text only) and starts it.
bool HarnessLoadStage(int number);
// Starts play on the stage already in `stage`: camera at the stage's left end (8), scroll limit past the heroes.
void HarnessStartStage();
void HarnessFreeStage();

// Control slots as the keyboard would set them, at harness time.
void HarnessPress(int slot);
void HarnessRelease(int slot);
void HarnessReleaseAll();

// One step: the actors, the camera, then pressed controls become held.
void HarnessStep();
// The steps one frame of the harness's loop owes: its frame time (jittered
// when asked) added to *owed, the whole steps taken out. The game's own
// accumulator, with the harness's frames.
int HarnessStepsOwed(double* owed);
// Play is over when no hero or no enemy slot is active.
bool HarnessStageOver();
int HarnessEnemiesLeft();

// What befell the heroes while they stood idle.
struct IdleRun {
  float seconds = 0.0f;        // game time played
  int startLife[2] = {0, 0};
  int blows[2] = {0, 0};       // steps in which a hero's life fell or he was knocked into hurt or down
  float firstBlow[2] = {-1.0f, -1.0f};   // game time of the first, -1 when none
};
// Plays `seconds` of the started stage with every control released; eachStep,
// when given, is called after every step.
IdleRun HarnessPlayIdle(float seconds, void (*eachStep)(int64_t step) = nullptr);
