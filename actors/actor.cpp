/*
 * Fills the records of the fixed roster inside the game record and converts between records, slots
 * and targets. Looks come from constant index tables, which the Apply helpers turn into pointers
 * to shared models and texture ids. InitHeroes comes first: it clears every active flag and gives
 * the heroes their look, which ResetHeroesForGame leaves untouched. SetUpEnemy fills one enemy
 * slot per call and reads the current difficulty and player count, so both must be set before it.
 */
#include "actors/actor.h"

#include "app/controls.h"
#include "app/shared_assets.h"
#include "settings/settings.h"
#include "sim/game_record.h"

// A reference, not a copy: writes through actors change the game record itself.
Actor (&actors)[ACTOR_COUNT] = game.actors;

bool IsHeroSlot(const Actor* actor) { return actor == &actors[0] || actor == &actors[1]; }

// A stored 2 gives actors[1]; 0, negatives and numbers above 200 give null, so a bad target never
// indexes outside the table. Whether the target is active is left to the caller.
Actor* TargetOf(const Actor& actor) {
  return actor.target > 0 && actor.target <= ACTOR_COUNT ? &actors[actor.target - 1] : nullptr;
}

void SetTarget(Actor* actor, const Actor* target) { actor->target = target ? ActorSlot(target) + 1 : NO_TARGET; }

// Pointer subtraction, so the actor must be an element of the roster; a local copy of a record has
// no slot.
int32_t ActorSlot(const Actor* actor) { return static_cast<int32_t>(actor - actors); }

namespace {

// Negative because 0 is a real index in both asset tables.
constexpr int NONE = -1;

// Sizes and speeds of one kind (and, for knights, one size of variant).
struct KindSizes {
  float radius, height, walkSpeed, runSpeed, hitRadius, reach, hitHeight;
};

constexpr KindSizes HERO_SIZES{0.3f, 1.75f, 3.0f, 6.0f, 0.45f, 1.0f, 1.2f};
constexpr KindSizes RAIDER1_SIZES{0.3f, 1.75f, 2.4f, 4.2f, 0.45f, 1.0f, 1.2f};
constexpr KindSizes RAIDER2_SIZES{0.3f, 1.75f, 2.7f, 4.8f, 0.45f, 1.0f, 1.2f};
// The knight model is drawn 1.2 or 1.4 times the raider's size; its body follows.
constexpr KindSizes KNIGHT_SIZES{0.36f, 2.1f, 2.1f, 4.2f, 0.54f, 1.2f, 1.44f};
// Lengths are the raider's times 1.4 (height 1.75 * 1.4 = 2.45), but the speeds stay those of the
// smaller knight.
constexpr KindSizes BIG_KNIGHT_SIZES{0.42f, 2.45f, 2.1f, 4.2f, 0.63f, 1.4f, 1.68f};

constexpr float FALL_SPEED = 6.0f;
constexpr float DOWN_TIME = 1.0f;
constexpr float LEAP_TIME = 0.41f;
constexpr float HURT_TIME = 0.3f;

// Indices into actorModels by ActorPart.
constexpr int HERO_MODELS[ACTOR_PART_COUNT] = {0, 1, 2, 3, 4, NONE, NONE, 5};
constexpr int RAIDER1_MODELS[ACTOR_PART_COUNT] = {6, 7, 8, 9, 10, NONE, NONE, NONE};
constexpr int RAIDER2_MODELS[ACTOR_PART_COUNT] = {11, 12, 13, 14, 15, 16, NONE, NONE};
constexpr int KNIGHT_MODELS[ACTOR_PART_COUNT] = {17, 18, 19, 20, 21, 22, 23, NONE};

// Indices into textureIds by ActorSkin.
constexpr int HERO_SKINS[2][ACTOR_SKIN_COUNT] = {
    {0, 2, 4, 6, NONE, NONE, 7},
    {1, 3, 5, 6, NONE, NONE, 7},
};
constexpr int RAIDER1_SKINS[3][ACTOR_SKIN_COUNT] = {
    {8, 11, 14, 17, NONE, NONE, NONE},
    {9, 12, 15, 18, NONE, NONE, NONE},
    {10, 13, 16, 19, NONE, NONE, NONE},
};
// Variants 1 and others borrow the raider1 body, head and hand skins.
constexpr int RAIDER2_SKINS[3][ACTOR_SKIN_COUNT] = {
    {20, 21, 22, 23, 25, NONE, NONE},
    {9, 12, 15, 23, 25, NONE, NONE},
    {10, 13, 16, 24, 25, NONE, NONE},
};
constexpr int KNIGHT_SKINS[2][ACTOR_SKIN_COUNT] = {
    {26, 28, 30, 32, 34, 36, NONE},
    {27, 29, 31, 33, 35, 37, NONE},
};

void ApplySizes(Actor* actor, const KindSizes& sizes) {
  actor->radius = sizes.radius;
  actor->height = sizes.height;
  actor->walkSpeed = sizes.walkSpeed;
  actor->runSpeed = sizes.runSpeed;
  actor->hitRadius = sizes.hitRadius;
  actor->reach = sizes.reach;
  actor->hitHeight = sizes.hitHeight;
  actor->fallSpeed = FALL_SPEED;
  actor->downTime = DOWN_TIME;
  actor->leapTime = LEAP_TIME;
  actor->hurtTime = HURT_TIME;
}

void ApplyModels(Actor* actor, const int (&indices)[ACTOR_PART_COUNT]) {
  for (int part = 0; part < ACTOR_PART_COUNT; ++part)
    actor->models[part] = indices[part] == NONE ? nullptr : &actorModels[indices[part]];
}

// Stores the address of the texture id, not its value. HasGhostSkin and HasBigKnightSkin compare
// these addresses, so they must point into textureIds.
void ApplySkins(Actor* actor, const int (&indices)[ACTOR_SKIN_COUNT]) {
  for (int skin = 0; skin < ACTOR_SKIN_COUNT; ++skin)
    actor->textures[skin] = indices[skin] == NONE ? nullptr : &textureIds[indices[skin]];
}

// 0 and 1 pick their own look; every other number, negative included, the third.
int LookIndex(int variant, int lookCount) {
  if (variant == 0) return 0;
  // With only two looks, variant 1 falls through and still gets index 1. With three, variants 7
  // and -4 both get 2, so the result always fits the table.
  if (variant == 1 && lookCount > 2) return 1;
  return lookCount - 1;
}

}  // namespace

void InitHeroes() {
  // Covers the heroes' slots too; the loop below fills them but does not activate them.
  for (Actor& actor : actors) actor.active = false;
  for (int slot = 0; slot < FIRST_ENEMY_SLOT; ++slot) {
    Actor* hero = &actors[slot];
    hero->kind = KIND_HERO;
    ApplySizes(hero, HERO_SIZES);
    hero->damage = HERO_DAMAGE;
    ApplyModels(hero, HERO_MODELS);
    ApplySkins(hero, HERO_SKINS[slot]);
    hero->target = NO_TARGET;
  }
}

void ResetHeroesForGame(int difficulty) {
  for (int slot = 0; slot < FIRST_ENEMY_SLOT; ++slot) {
    Actor* hero = &actors[slot];
    hero->life = HERO_LIFE;
    hero->invulnerable = false;
    hero->invulnerableTime = 0.0f;
    hero->extraLives = HERO_EXTRA_LIVES;
    hero->potions = difficulty == 0 ? 7 : difficulty == 1 ? 5 : 3;
    hero->score = 0;
    hero->fullLife = HERO_LIFE;
    // -1, since 0 is a real slot; likewise hitStopState below, where 0 would mean STATE_STAND.
    hero->lastVictim = -1;
    hero->lastVictimTime = 0.0f;
    hero->hitStop = 0.0f;
    hero->hitStopState = -1;
    hero->heldPress = -1;
  }
}

int32_t ScaleForDifficulty(int32_t value, int difficulty, int numPlayers) {
  // 64-bit so that a huge map value cannot overflow on the way; the result
  // of * 6 / 5 twice still fits unless the value itself is near the limit.
  int64_t scaled = value;
  // Multiplies before dividing, as 4 / 5 alone is 0 in integers. Each step drops its fraction: 33
  // on difficulty 2 with two players gives 39, then 46, not the 47 of a single * 1.44.
  if (difficulty == 0) scaled = scaled * 4 / 5;
  else if (difficulty == 2) scaled = scaled * 6 / 5;
  if (numPlayers == 2) scaled = scaled * 6 / 5;
  if (scaled > INT32_MAX) scaled = INT32_MAX;
  if (scaled < INT32_MIN) scaled = INT32_MIN;
  return static_cast<int32_t>(scaled);
}

void SetUpEnemy(int slot, int kind, int variant, int column, int row, int life, int damage) {
  // Leaves the roster unchanged for a bad slot, and keeps a map line from overwriting a hero.
  if (slot < FIRST_ENEMY_SLOT || slot >= ACTOR_COUNT) return;
  Actor* enemy = &actors[slot];
  enemy->kind = kind;
  // The half puts the enemy in the middle of its map cell: column 7 becomes x = 7.5.
  enemy->x = static_cast<float>(column) + 0.5f;
  enemy->y = static_cast<float>(row) + 0.5f;
  enemy->z = 100.0f;
  // A map may say anything; held here, every sum and product the fight makes
  // of them stays far inside int32.
  const auto bound = [](int value) {
    return value > ENEMY_VALUE_LIMIT ? ENEMY_VALUE_LIMIT : value < -ENEMY_VALUE_LIMIT ? -ENEMY_VALUE_LIMIT : value;
  };
  // Bounded first, then scaled, so the stored value may exceed the limit: 5000000 is held to
  // 1000000 and can grow to 1440000.
  enemy->life = ScaleForDifficulty(bound(life), difficulty, game.flow.players);
  enemy->damage = ScaleForDifficulty(bound(damage), difficulty, game.flow.players);
  enemy->state = STATE_STAND;
  enemy->facing = 6;   // toward -x, where the heroes come from
  enemy->stateTime = 0.0f;
  enemy->target = NO_TARGET;
  enemy->invulnerable = false;
  enemy->invulnerableTime = 0.0f;
  enemy->extraLives = 0;
  enemy->potions = 0;
  enemy->score = 0;
  // Taken after the scaling, so life and fullLife start equal.
  enemy->fullLife = enemy->life;
  enemy->lastVictim = -1;
  enemy->lastVictimTime = 0.0f;
  enemy->hitStop = 0.0f;
  enemy->hitStopState = -1;
  enemy->heldPress = -1;
  switch (kind) {
    case KIND_RAIDER1:
      ApplySizes(enemy, RAIDER1_SIZES);
      ApplyModels(enemy, RAIDER1_MODELS);
      ApplySkins(enemy, RAIDER1_SKINS[LookIndex(variant, 3)]);
      break;
    case KIND_RAIDER2:
      ApplySizes(enemy, RAIDER2_SIZES);
      ApplyModels(enemy, RAIDER2_MODELS);
      ApplySkins(enemy, RAIDER2_SKINS[LookIndex(variant, 3)]);
      break;
    default:   // KIND_KNIGHT; the loader passes only the three enemy kinds
      enemy->kind = KIND_KNIGHT;
      // Must split the variants as LookIndex does for two looks: ActorDrawScale picks 1.4 by the
      // skin, and the body size has to match it.
      ApplySizes(enemy, variant == 0 ? KNIGHT_SIZES : BIG_KNIGHT_SIZES);
      ApplyModels(enemy, KNIGHT_MODELS);
      ApplySkins(enemy, KNIGHT_SKINS[LookIndex(variant, 2)]);
      break;
  }
  enemy->active = true;
}

void SetState(Actor* actor, int state, float stateTime) {
  // Saved before the overwrite. Setting the state an actor is already in still replaces its clock
  // and makes previousState equal to state.
  actor->previousState = actor->state;
  actor->state = state;
  actor->stateTime = stateTime;
}
