/*
 * Holds the game's one record and flattens a record into a byte sequence, field by field. Hashing
 * and comparing both go through SaveGameRecord, so they see the same fields in the same order; a
 * change to that order or to a field's width changes the hashes. RandomInt draws from the live
 * record and advances it, so one extra call shifts the later draws.
 */
#include "sim/game_record.h"

#include <cstring>

#include "sim/step.h"

// Aggregate initialisation, so that the record is set before any code runs:
// the globals of play are references into it.
GameRecord game = {
    0,    // steps
    SeededGameRandom(1),   // as an unseeded rand; start-up seeds it from the clock
    {},   // controls: released
    {0, 0.0f, 0, false, false, 0.0f, 0.0f, 1, 1, false, 1},
    {0.0f, 0.0f, 8.0f},
    {},
};

namespace {

// Each field is copied alone, so padding between fields, whose bytes are indeterminate, never
// enters the output.
template <typename T>
void Put(std::vector<uint8_t>* out, T value) {
  static_assert(std::is_arithmetic_v<T>, "only plain numbers are saved");
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out->insert(out->end(), bytes, bytes + sizeof(T));
}

void PutBool(std::vector<uint8_t>* out, bool value) { Put<uint8_t>(out, value ? 1 : 0); }

// An empty slot writes one byte, so the length of the output varies with the active actors, and
// records that differ only in an empty slot's leftovers compare equal.
void PutActor(std::vector<uint8_t>* out, const GameRecord& record, int slot) {
  const Actor& a = record.actors[slot];
  PutBool(out, a.active);
  if (!a.active) return;   // what an empty slot still holds never reaches play
  Put(out, a.kind);
  Put(out, a.state);
  Put(out, a.previousState);
  Put(out, a.stateTime);
  Put(out, a.facing);
  Put(out, a.x);
  Put(out, a.y);
  Put(out, a.z);
  Put(out, a.previousZ);
  Put(out, a.life);
  Put(out, a.damage);
  Put(out, a.verticalSpeed);
  // The sizes and speeds come from the kind, but a test or a map may change them.
  for (float size : {a.radius, a.height, a.walkSpeed, a.runSpeed, a.fallSpeed, a.downTime, a.leapTime,
                     a.hurtTime, a.hitRadius, a.reach, a.hitHeight})
    Put(out, size);
  Put(out, a.target);
  PutBool(out, a.invulnerable);
  Put(out, a.invulnerableTime);
  Put(out, a.extraLives);
  Put(out, a.potions);
  Put(out, a.score);
  Put(out, a.hitStop);
  Put(out, a.hitStopState);
  Put(out, a.hitStopStateTime);
  Put(out, a.heldPress);
  Put(out, a.fullLife);
  Put(out, a.lastVictim);
  Put(out, a.lastVictimTime);
}

}  // namespace

int32_t RandomInt() { return NextGameRandom(&game.random) & 0x7FFF; }

// The product is taken in 64 bits because 32 would wrap from step 4294968. Dividing the whole
// count avoids drift: at 60 steps a second, step 100 gives 100000 / 60 = 1666 ms, not 100 times
// 16.
uint32_t StepClockMs(uint32_t steps) {
  return static_cast<uint32_t>(static_cast<uint64_t>(steps) * 1000u / STEPS_PER_SECOND);
}

void SaveGameRecord(const GameRecord& record, std::vector<uint8_t>* out) {
  Put(out, record.steps);
  for (int32_t word : record.random.table) Put(out, word);
  Put(out, record.random.front);
  Put(out, record.random.rear);
  for (int slot = 0; slot < RECORD_CONTROL_SLOTS; ++slot) {
    Put(out, record.controls.state[slot]);
    Put(out, record.controls.pressTicks[slot]);
    Put(out, record.controls.previousPressTicks[slot]);
  }
  const FlowRecord& f = record.flow;
  Put(out, f.gameState);
  Put(out, f.gameStateTime);
  Put(out, f.stageNumber);
  PutBool(out, f.paused);
  PutBool(out, f.quitRequested);
  Put(out, f.quitRequestTime);
  Put(out, f.playTime);
  Put(out, f.firstStage);
  Put(out, f.difficulty);
  PutBool(out, f.gameAbandoned);
  Put(out, record.camera.x);
  Put(out, record.camera.y);
  Put(out, record.camera.scrollLimit);
  for (int slot = 0; slot < ACTOR_COUNT; ++slot) PutActor(out, record, slot);
}

uint32_t HashGameRecord(const GameRecord& record) {
  std::vector<uint8_t> bytes;
  bytes.reserve(sizeof(GameRecord));
  SaveGameRecord(record, &bytes);
  uint32_t hash = 2166136261u;   // FNV-1a
  for (uint8_t byte : bytes) {
    hash ^= byte;
    hash *= 16777619u;
  }
  return hash;
}

// players is checked by hand because the saved bytes leave it out. Floats compare by their bits,
// so 0.0 and -0.0 count as different.
bool SameGameRecord(const GameRecord& a, const GameRecord& b) {
  if (a.flow.players != b.flow.players) return false;
  std::vector<uint8_t> first, second;
  SaveGameRecord(a, &first);
  SaveGameRecord(b, &second);
  return first == second;
}
