// A simple player for the harness: walks to the nearest living enemy, strikes
// when in reach, jumps when walled in, drinks when surrounded or nearly beaten.
#pragma once

constexpr float BOT_CROWD_RADIUS = 2.0f;   // enemies this close count as surrounding
constexpr int BOT_CROWD_COUNT = 3;         // this many of them make the bot drink
// Its patience in seconds of play, not in decisions: a decision a frame
// would make it twice as hasty at 120 frames a second as at 60, and at 240 a
// sidestep no longer took it round anything.
constexpr float BOT_STUCK_SECONDS = 0.05f;      // without progress before it jumps or steps aside
constexpr float BOT_SIDESTEP_SECONDS = 0.34f;   // spent going round something in the way
constexpr float BOT_HEAD_TURN_SECONDS = 0.42f;  // on someone's head before trying the next way off
constexpr float BOT_DETOUR_SECONDS = 1.5f;      // going round a wall too high to jump onto
constexpr float BOT_JUMP_HEIGHT = 1.8f;         // the highest step a standing jump gets it onto
constexpr float BOT_DETOUR_SEARCH = 4.0f;       // how far across the band it looks for the wall's end
constexpr float BOT_OFF_LEVEL_COST = 3.0f;  // an enemy the hero's blow cannot reach in height counts this much further
constexpr int BOT_LOW_LIFE = 40;           // below this life an enemy in the crowd radius is enough to drink

struct BotState {
  int heroSlot;       // 0 or 1
  float lastX;        // hero position at the previous decision
  float lastY;
  float stuckTime;    // seconds in a row it wanted to move and did not
  float headTime;     // seconds in a row standing on someone's head
  float sidestepTime;        // seconds left of going round something in the way
  float sidestepDirection;   // +1 toward larger y, -1 toward smaller
  float detourTime;          // seconds left of going round a high wall
  int detourX, detourY;      // the directions held meanwhile, each -1, 0 or +1
  int potionsDrunk;   // presses of the potion key
  int jumps;          // presses of the jump key
  int attacks;        // presses of the attack key
};

void BotInit(BotState* bot, int heroSlot);
// Sets the hero's control slots for the next HarnessStep.
void BotDecide(BotState* bot);
