// What crosses the edge of a step: the step's length, the play keys that
// come in with it, and what it tells those outside play (a game started or
// ended) for the recorder to act on.
#pragma once

#include <cstdint>

// 1/60 s: the odds per update and the speeds of play were tuned with frames
// of about that length, so a step of it keeps play as it was at 60 Hz. It
// also divides the 0.05 s cap of a frame into whole steps (3).
constexpr int STEPS_PER_SECOND = 60;
constexpr float STEP_SECONDS = 1.0f / STEPS_PER_SECOND;
constexpr int MAX_PLAY_KEYS = 8;   // Space and Escape presses that reach one step

// Space and Escape presses that reach play, in the order pressed: they act at
// the start of the next step, as part of its input.
struct PlayKeys {
  int count;
  int32_t keys[MAX_PLAY_KEYS];
};

// What one step did that matters outside play; cleared as each step begins.
struct StepEvents {
  bool gameStarted;   // a new game began in this step, its generator seeded with seed
  uint32_t seed;
  bool gameEnded;     // the game ended in this step; endHash is the record as it ended
  uint32_t endHash;
};

// Where a new game comes from: a recording played back gives its seed, and
// the game it plays ends without a menu.
struct GameSource {
  bool recorded;
  uint32_t seed;
};

// Whole run; outside the game record, since they are input and output, not play.
extern PlayKeys pendingPlayKeys;
extern StepEvents stepEvents;
extern GameSource gameSource;
