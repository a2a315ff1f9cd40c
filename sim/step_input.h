// What crosses the edge of a step: the step's length, the play keys that
// come in with it, and what it did outside the record (its events) for the
// frame to act on.
#pragma once

#include <cstdint>
#include <type_traits>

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

// Above the roster's size, so that even a blast felling every enemy at once
// keeps each fall's sound, spark and shake, in order.
constexpr int MAX_STEP_SOUNDS = 256;
constexpr int MAX_STEP_SPARKS = 256;
constexpr int MAX_STEP_SHAKES = 256;

// A sound asked for, where it happened and where the camera looked then,
// which sets its panning.
struct StepSound {
  int32_t soundId;
  float x, y, z;
  float cameraX;
};

struct StepSpark {
  float x, y, z;
  float scale;
  int32_t victim;   // roster slot struck; -1 none
};

enum StepMusic { STEP_MUSIC_NONE = 0, STEP_MUSIC_MENU, STEP_MUSIC_GAME };
enum StepLamp { STEP_LAMP_UNCHANGED = 0, STEP_LAMP_ON, STEP_LAMP_OFF };

// The score of a game that has just ended, for the high-score tables.
struct GameScore {
  bool counted;     // the game was played (some unpaused time): the score goes in
  int32_t players;  // 1 or 2: the table
  int32_t total;
};

// Everything one step did outside the game record, in the order the frame
// plays it after the step: play never touches sound, lights, music, menus or
// files itself, so a step rolled back and run again changes nothing twice.
// Plain and of fixed size: cleared as each step begins.
struct StepEvents {
  bool gameStarted;   // a new game began in this step, its generator seeded with seed
  uint32_t seed;
  bool gameEnded;     // the game ended in this step; endHash is the record as it ended
  uint32_t endHash;

  bool stageFreed;    // the stage's map is no longer played on
  bool menuLeft;      // a game begins: the title scene goes, the high scores are written
  bool playViewSet;   // the projection and world lights of play
  bool menuEntered;   // the title scene is loaded, the tables read with score put in
  int32_t menuPage;
  GameScore score;
  int32_t lamps[2];   // StepLamp of each hero's lamp, set as a stage starts
  int32_t music;      // StepMusic: the tune to start
  bool fadeSet;       // the lights' fade level; the last one of the step holds
  float fadeLevel;
  bool lampLost[2];   // a hero's lamp went out with the hero, after the fade
  bool quit;          // the program ends

  int32_t soundCount;   // asked for beyond MAX_STEP_SOUNDS are not heard
  StepSound sounds[MAX_STEP_SOUNDS];
  int32_t sparkCount;
  StepSpark sparks[MAX_STEP_SPARKS];
  int32_t shakeCount;
  float shakes[MAX_STEP_SHAKES];   // strengths, in the order the blows fell
};
static_assert(std::is_trivially_copyable_v<StepEvents>, "a step's events are copied and cleared as bytes");

// Where a new game comes from: a recording played back gives its seed, and
// the game it plays ends without a menu.
struct GameSource {
  bool recorded;
  uint32_t seed;
};

// What play appends to a step's events; what does not fit is dropped.
void AskForSound(StepEvents* events, int soundId, float x, float y, float z, float cameraX);
void AskForSpark(StepEvents* events, float x, float y, float z, float scale, int victim);
void AskForShake(StepEvents* events, float strength);
// How many times the step asked for soundId.
int SoundsAskedFor(const StepEvents& events, int soundId);

// Whole run; outside the game record, since they are input and output, not play.
extern PlayKeys pendingPlayKeys;
extern StepEvents stepEvents;
extern GameSource gameSource;
