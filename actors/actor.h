// The roster: every hero and enemy of a stage is one record in one fixed table.
#pragma once

#include <cstdint>

#include "assets/model.h"

constexpr int ACTOR_COUNT = 200;
constexpr int FIRST_ENEMY_SLOT = 2;   // slots 0 and 1 are the heroes of players 1 and 2
constexpr int ENEMY_SLOT_COUNT = ACTOR_COUNT - FIRST_ENEMY_SLOT;
constexpr int ACTOR_PART_COUNT = 8;
constexpr int ACTOR_SKIN_COUNT = 7;

enum ActorKind {
  KIND_HERO = 0,
  KIND_RAIDER1 = 1,
  KIND_RAIDER2 = 2,
  KIND_KNIGHT = 3,
};

// The value is also the animation index in every model of the actor.
enum ActorState {
  STATE_STAND = 0,
  STATE_WALK = 1,
  STATE_RUN = 2,
  STATE_DOWN = 3,
  STATE_GET_UP = 4,
  STATE_LEAP = 5,
  STATE_ATTACK1 = 6,
  STATE_ATTACK2 = 7,
  STATE_HURT = 8,
  STATE_JUMP = 9,
  STATE_ATTACK3 = 10,
  STATE_JUMP_ATTACK = 11,
  STATE_DRINK = 12,
  STATE_BLAST = 13,
};
constexpr int ACTOR_STATE_COUNT = 14;

enum ActorPart {
  PART_BODY = 0,
  PART_HEAD = 1,
  PART_LEFT_HAND = 2,
  PART_RIGHT_HAND = 3,
  PART_WEAPON = 4,
  PART_HELMET = 5,
  PART_SHIELD = 6,
  PART_POTION = 7,
};

enum ActorSkin {
  SKIN_BODY = 0,
  SKIN_HEAD = 1,
  SKIN_HANDS = 2,   // serves both hands
  SKIN_WEAPON = 3,
  SKIN_HELMET = 4,
  SKIN_SHIELD = 5,
  SKIN_POTION = 6,
};

constexpr int HERO_DAMAGE = 14;
constexpr int HERO_LIFE = 150;
constexpr int HERO_EXTRA_LIVES = 5;

struct Actor {
  bool active;                         // slot in use
  int32_t kind;                        // ActorKind
  int32_t state;                       // ActorState; also the animation row drawn
  int32_t previousState;               // ActorState before the last change
  float stateTime;                     // seconds in the current state; the animation clock
  int32_t facing;                      // 0..7, eighths of a turn; 0 = +y, 2 = +x, 6 = -x
  float x;                             // along the stage (map columns)
  float y;                             // across the stage (map rows)
  float z;                             // height of the feet
  float previousZ;                     // z when this frame's update began
  int32_t life;                        // hit points; <= 0 is dying or dead
  int32_t damage;                      // base damage of the actor's blows
  float verticalSpeed;                 // units/s while airborne, positive up
  float radius;                        // half the side of the square footprint
  float height;                        // body height above z
  float walkSpeed;                     // units/s per axis
  float runSpeed;                      // units/s per axis
  float fallSpeed;                     // units/s: falling, sliding off, knock-back
  float downTime;                      // seconds lying down before getting up
  float leapTime;                      // seconds of the running leap
  float hurtTime;                      // seconds of the flinch
  float hitRadius;                     // half the edge of the blow's cube
  float reach;                         // distance ahead at which the blow lands
  float hitHeight;                     // height above the feet of the blow
  Model* models[ACTOR_PART_COUNT];     // by ActorPart; shared, never owned; null = no such part
  unsigned int* textures[ACTOR_SKIN_COUNT];   // by ActorSkin; point into textureIds; null = none
  int32_t target;                      // enemies: slot + 1 of the hero pursued; NO_TARGET (0) none
  bool invulnerable;                   // respawn protection
  float invulnerableTime;              // seconds since protection was set; runs only while set
  int32_t extraLives;                  // heroes: respawns left
  int32_t potions;                     // heroes: potions left
  int32_t score;                       // heroes: damage dealt in this game
  float hitStop;                       // seconds left frozen by a blow just landed; 0 = moving
  int32_t hitStopState;                // pose shown while frozen; -1 = the current state
  float hitStopStateTime;              // its clock
  int32_t heldPress;                   // heroes: attack, jump or potion pressed while frozen, -1 none
  int32_t fullLife;                    // life at the start, for the bars of the display
  int32_t lastVictim;                  // heroes: slot of the enemy last struck, -1 none
  float lastVictimTime;                // seconds since that blow
};

// A zeroed record pursues nobody, so the target is kept as its slot + 1.
constexpr int32_t NO_TARGET = 0;

// Whole run; never allocated. Slots 0..1 heroes, FIRST_ENEMY_SLOT..ACTOR_COUNT-1 enemies.
extern Actor (&actors)[ACTOR_COUNT];   // the roster of the game record

// True for the heroes' slots 0 and 1; the code tells heroes by slot, not by kind.
bool IsHeroSlot(const Actor* actor);
// The actor an enemy pursues, or null; SetTarget with null pursues nobody.
Actor* TargetOf(const Actor& actor);
void SetTarget(Actor* actor, const Actor* target);
// The slot of an actor of the roster.
int32_t ActorSlot(const Actor* actor);

// Once at start-up, after the shared assets are loaded: all slots inactive, heroes filled.
void InitHeroes();
// At the start of a game, before the first stage: life, lives, potions, score.
void ResetHeroesForGame(int difficulty);
// life or damage after the difficulty and player-count scaling (truncating at each step).
int32_t ScaleForDifficulty(int32_t value, int difficulty, int numPlayers);
// A map's enemy life and damage are held within plus or minus this before
// the scaling, so that no blow, score or life the fight computes can overflow.
constexpr int ENEMY_VALUE_LIMIT = 1000000;
// Fills an enemy slot from a map line and makes it active; reads the record's difficulty and players.
void SetUpEnemy(int slot, int kind, int variant, int column, int row, int life, int damage);
// The one way a state changes.
void SetState(Actor* actor, int state, float stateTime);
