// A simple player for the harness: walks to the nearest living enemy, strikes
// when in reach, jumps when walled in, drinks when surrounded or nearly beaten.
#pragma once

constexpr float BOT_CROWD_RADIUS = 2.0f;   // enemies this close count as surrounding
constexpr int BOT_CROWD_COUNT = 3;         // this many of them make the bot drink
constexpr int BOT_STUCK_FRAMES = 3;        // frames without progress before it jumps
constexpr int BOT_SIDESTEP_FRAMES = 20;    // decisions spent going round a body in the way
constexpr int BOT_HEAD_TURN_FRAMES = 25;   // decisions on someone's head before trying the next way off
constexpr int BOT_LOW_LIFE = 40;           // below this life an enemy in the crowd radius is enough to drink

struct BotState {
  int heroSlot;       // 0 or 1
  float lastX;        // hero position at the previous decision
  float lastY;
  int stuckFrames;    // decisions in a row that wanted to move and did not
  int headFrames;     // decisions in a row standing on someone's head
  int sidestepFrames;        // decisions left of going round a body in the way
  float sidestepDirection;   // +1 toward larger y, -1 toward smaller
  int potionsDrunk;   // presses of the potion key
  int jumps;          // presses of the jump key
  int attacks;        // presses of the attack key
};

void BotInit(BotState* bot, int heroSlot);
// Sets the hero's control slots for the next HarnessStep.
void BotDecide(BotState* bot);
