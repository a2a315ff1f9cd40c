// The state of a game as one plain value: what changes from step to step,
// so that a game can be copied, compared, hashed, saved and restored to any
// earlier step and run on exactly.
//
// Outside it, and why:
// - what play reads that only a stage's load or a game's start changes: the
//   loaded stage map (world/stage, read by the frame before the step that
//   starts its stage), the models' animation lengths and the source of a new
//   game's seed (gameSource); a network game's rollback never reaches back
//   across such a step, so re-run steps find them as they were;
// - the step's input, taken between steps: the play keys (pendingPlayKeys)
//   and, in a network game, the pads' releases;
// - what a step does to the world outside play: stepEvents, the sounds
//   asked for, sparks, screen shake, the lights and their fades, music, the
//   stage freed, the menu, quitting, which the frame plays after the step;
//   and what only drawing keeps (textures, the menu's animation, the pose
//   history).
// The actor records still carry their models and skins, which their kind
// gives and which are never hashed or saved.
//
// Lifetime: the whole run. Start-up seeds the generator; a new game resets
// the roster and the flow fields it owns; outside a step only the control
// slots (from the keys), the one who begins a game (the number of players)
// and the tests write it.
//
// A field added here must be added to SaveGameRecord, which hashing,
// comparing and saving go through, unless a replay's header fixes it (then
// to SameGameRecord only, so that recorded checkpoints keep their hashes).
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "actors/actor.h"
#include "sim/random.h"

constexpr int RECORD_CONTROL_SLOTS = 22;   // CONTROL_SLOT_COUNT

// The control slots as play sees them.
struct ControlRecord {
  int32_t state[RECORD_CONTROL_SLOTS];               // 0 released, 1 pressed since the last step, 2 held
  int32_t pressTicks[RECORD_CONTROL_SLOTS];          // step-clock ms of the latest press
  int32_t previousPressTicks[RECORD_CONTROL_SLOTS];  // step-clock ms of the press before it
};

// The game state machine and the stage progress.
struct FlowRecord {
  int32_t gameState;        // GameState
  float gameStateTime;      // seconds since the last state change; stops growing at 4.0
  int32_t stageNumber;      // 1..LAST_STAGE
  bool paused;
  bool quitRequested;
  float quitRequestTime;    // seconds the quit prompt has been shown
  float playTime;           // seconds of unpaused play in the current game
  int32_t firstStage;       // the stage a new game starts on
  int32_t difficulty;       // 0 easy, 1 normal, 2 hard
  bool gameAbandoned;       // the last stage ended because the player quit (Esc twice)
  // 1 or 2: whether hero 2 plays, and the enemies' strength. Set where a game
  // is begun (the menu from the setting, a playback from its header, a
  // network game); not hashed, since a replay's header fixes it and format 2
  // checkpoints were taken without it, but compared.
  int32_t players;
};

struct CameraRecord {
  float x;             // look-at point along the stage; only moves forward in a stage
  float y;             // look-at point across the stage
  float scrollLimit;   // x the camera may not pass; advances in steps of 8
};

struct GameRecord {
  uint32_t steps;      // steps run since the program started: the step clock
  GameRandom random;
  ControlRecord controls;
  FlowRecord flow;
  CameraRecord camera;
  Actor actors[ACTOR_COUNT];
};
static_assert(std::is_trivially_copyable_v<GameRecord>, "a game record is copied as bytes");

// The one game of the run: the globals of play (actors, gameState, cameraX,
// controlState, ...) are names for its fields.
extern GameRecord game;

// The fields of the record that play reads, in a fixed order and byte layout
// (little-endian on every machine this game runs on): the base of hashing,
// comparing and saving. Models, skins and padding are left out.
void SaveGameRecord(const GameRecord& record, std::vector<uint8_t>* out);
uint32_t HashGameRecord(const GameRecord& record);
bool SameGameRecord(const GameRecord& a, const GameRecord& b);
// Uniform 0..32767 from the record's generator, whose draws run 0..2^31 - 1:
// the low 15 bits of one draw are kept.
int32_t RandomInt();
// The milliseconds of the step clock at a step.
uint32_t StepClockMs(uint32_t steps);
