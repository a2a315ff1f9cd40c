// Runs the real actor update and the camera frame by frame without a window,
// an audio device or a clock: fixed frame time, fixed seed, steered ticks and
// scripted control slots. Tests, the bot and benchmarks drive the game with it.
#pragma once

#include <cstdint>

struct HarnessOptions {
  float frameSeconds = 0.02f;   // frameDelta of every step, at most 0.05
  unsigned seed = 1;            // srand seed
  int numPlayers = 1;           // 1 or 2
  int difficulty = 1;           // 0 easy, 1 normal, 2 hard
};

// Whole harness run.
extern HarnessOptions harnessOptions;
extern uint32_t harnessTicks;   // ms since HarnessBegin; the tick count the actors see
extern int64_t harnessFrames;   // frames stepped since HarnessBegin

// Seeds, fixes the frame time, releases every control and switches the GL and
// clock seams of the actors to their headless forms. Leaves the roster alone.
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

// One frame: the actors, the camera, then pressed controls become held.
void HarnessStep();
// Play is over when no hero or no enemy slot is active.
bool HarnessStageOver();
int HarnessEnemiesLeft();

// What befell the heroes while they stood idle.
struct IdleRun {
  float seconds = 0.0f;        // game time played
  int startLife[2] = {0, 0};
  int blows[2] = {0, 0};       // frames in which a hero's life fell or he was knocked into hurt or down
  float firstBlow[2] = {-1.0f, -1.0f};   // game time of the first, -1 when none
};
// Plays `seconds` of the started stage with every control released; eachFrame,
// when given, is called after every frame.
IdleRun HarnessPlayIdle(float seconds, void (*eachFrame)(int64_t frame) = nullptr);
