#include "bot.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "actors/actor.h"
#include "actors/movement.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "harness.h"
#include "scene/camera.h"
#include "world/stage.h"
#include "world/terrain_query.h"

void BotInit(BotState* bot, int heroSlot) {
  *bot = BotState{};
  bot->heroSlot = heroSlot;
  bot->lastX = actors[heroSlot].x;
  bot->lastY = actors[heroSlot].y;
}

namespace {

void Hold(int base, int control, bool on) {
  if (on)
    HarnessPress(base + control);
  else
    HarnessRelease(base + control);
}

void HoldDirections(int base, bool right, bool left, bool down, bool up) {
  Hold(base, CONTROL_RIGHT, right);
  Hold(base, CONTROL_LEFT, left);
  Hold(base, CONTROL_DOWN, down);
  Hold(base, CONTROL_UP, up);
  Hold(base, CONTROL_DOWN_RIGHT, false);
  Hold(base, CONTROL_UP_RIGHT, false);
  Hold(base, CONTROL_UP_LEFT, false);
  Hold(base, CONTROL_DOWN_LEFT, false);
}

bool Idle(const Actor& h) {
  return h.state == STATE_STAND || h.state == STATE_WALK;
}

// The actor whose head the hero stands on, or null.
const Actor* StandingOn(const Actor& h) {
  for (int i = 0; i < ACTOR_COUNT; ++i) {
    const Actor& e = actors[i];
    if (&e == &h || !e.active) continue;
    // As far as a body carries another, or the bot takes itself for off a
    // head it still stands on, and flips between its two minds every frame.
    const float reach = e.radius + h.radius + SUPPORT_MARGIN;
    if (std::fabs(e.x - h.x) < reach && std::fabs(e.y - h.y) < reach && std::fabs(h.z - (e.z + e.height)) < 0.05f)
      return &e;
  }
  return nullptr;
}

// Whether the height of the hero's blow meets the body of e: on level
// ground, or e up to a crate's height above, not much below.
bool LevelForBlow(const Actor& h, const Actor& e) {
  const float blow = h.z + h.hitHeight;
  return e.z < blow + h.hitRadius && e.z + e.height > blow - h.hitRadius;
}

}  // namespace

void BotDecide(BotState* bot) {
  const Actor& h = actors[bot->heroSlot];
  const int base = bot->heroSlot * CONTROLS_PER_PLAYER;
  // An action acts only on a fresh press: let go of one held from last frame.
  for (int control : {CONTROL_ATTACK, CONTROL_JUMP, CONTROL_POTION}) {
    if (controlState[base + control] == 2) HarnessRelease(base + control);
  }
  if (!h.active || h.life <= 0) {
    HoldDirections(base, false, false, false, false);
    return;
  }

  const Actor* nearest = nullptr;
  float nearestDistance = 1e9f;
  int crowd = 0;
  for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i) {
    const Actor& e = actors[i];
    if (!e.active || e.life <= 0) continue;
    const float d = std::hypot(e.x - h.x, e.y - h.y);
    if (d < BOT_CROWD_RADIUS) ++crowd;
    // One on the hero's own level comes first: a blow reaches no other, and
    // one up on a crate may swing at the hero below for good and never land.
    const float cost = d + (LevelForBlow(h, e) ? 0.0f : BOT_OFF_LEVEL_COST);
    if (cost < nearestDistance) {
      nearestDistance = cost;
      nearest = &e;
    }
  }

  const bool shouldDrink = crowd >= BOT_CROWD_COUNT || (crowd > 0 && h.life < BOT_LOW_LIFE);
  if (shouldDrink && h.potions > 0 && !h.invulnerable &&
      (Idle(h) || h.state == STATE_HURT)) {
    HoldDirections(base, false, false, false, false);
    if (controlState[base + CONTROL_POTION] == 0) {
      HarnessPress(base + CONTROL_POTION);
      ++bot->potionsDrunk;
    }
    return;
  }

  // Without enemies in sight, walk on: the camera follows and the next group comes.
  float goalX = h.x + 3.0f, goalY = h.y;
  const Actor* under = StandingOn(h);
  if (under == nullptr) bot->headTime = 0.0f;
  if (under != nullptr) {
    // On someone's head no blow reaches anybody: step off diagonally, away from
    // its middle, toward a side whose ground is no higher than where it stands;
    // when that keeps failing (the one below follows, or is pinned), turn to the
    // next diagonal every half second.
    bot->headTime += frameDelta;
    const float sx = h.x >= under->x ? 1.0f : -1.0f, sy = h.y >= under->y ? 1.0f : -1.0f;
    const float floor = GroundHeight(stage, under->x, under->y) + 0.1f;
    const float diagonals[4][2] = {{sx, sy}, {sx, -sy}, {-sx, -sy}, {-sx, sy}};
    int pick = static_cast<int>(bot->headTime / BOT_HEAD_TURN_SECONDS) % 4;
    for (int k = 0; k < 4; ++k) {
      const int d = (pick + k) % 4;
      if (GroundHeight(stage, h.x + 1.5f * diagonals[d][0], h.y + 1.5f * diagonals[d][1]) <= floor) {
        pick = d;
        break;
      }
    }
    goalX = h.x + 1.5f * diagonals[pick][0];
    goalY = h.y + 1.5f * diagonals[pick][1];
  } else if (nearest != nullptr) {
    const float dx = nearest->x - h.x, dy = nearest->y - h.y;
    const bool level = LevelForBlow(h, *nearest);
    // The blow's cube spans 0.55 to 1.45 ahead and 0.45 to each side: an enemy
    // body overlapping it is in reach, even one pressed up against the hero.
    if (std::fabs(dy) < 0.5f && std::fabs(dx) > 0.2f && std::fabs(dx) < 1.4f && level) {
      const int facing = dx >= 0.0f ? 2 : 6;
      if (h.facing != facing) {
        HoldDirections(base, facing == 2, facing == 6, false, false);
      } else {
        HoldDirections(base, false, false, false, false);
        if (controlState[base + CONTROL_ATTACK] == 0 && Idle(h)) {
          HarnessPress(base + CONTROL_ATTACK);
          ++bot->attacks;
        }
      }
      bot->stuckTime = 0.0f;
      bot->lastX = h.x;
      bot->lastY = h.y;
      return;
    }
    // Stand one unit off the enemy, on the side the hero is already on.
    goalX = nearest->x + (dx >= 0.0f ? -1.0f : 1.0f);
    goalY = nearest->y;
    const bool swinging = nearest->state == STATE_ATTACK1 || nearest->state == STATE_ATTACK2 ||
                          nearest->state == STATE_ATTACK3;
    const float blowReach = nearest->reach + nearest->hitRadius + h.radius + 0.2f;
    if (swinging && level && Idle(h) && std::fabs(dx) < blowReach && std::fabs(dy) < blowReach) {
      // Out of the way of a blow already on its way: a big knight's swing
      // reaches further than the hero's, and walking in under it is being
      // knocked down for good. Not in the air: a jump up to it is under way.
      goalX = h.x - (dx >= 0.0f ? 1.0f : -1.0f);
      goalY = h.y - (dy >= 0.0f ? 1.0f : -1.0f);
    }
    // The camera holds everyone within 4 units of its look-at point: a side
    // beyond that can never be reached, so take the other one.
    if (goalX < cameraX - 3.5f) goalX = nearest->x + 1.0f;
    if (goalX > cameraX + 3.5f) goalX = nearest->x - 1.0f;
    if (!level && h.z > nearest->z) {
      // Up on a bale or a ledge above one that cannot climb: come down beside
      // it, where the ground is at its level (the next row may still be the bale).
      const float sides[4][2] = {{0.0f, dy <= 0.0f ? 0.9f : -0.9f}, {0.0f, dy <= 0.0f ? -0.9f : 0.9f},
                                 {dx >= 0.0f ? -1.0f : 1.0f, 0.0f}, {dx >= 0.0f ? 1.0f : -1.0f, 0.0f}};
      goalX = nearest->x;
      goalY = nearest->y + sides[0][1];
      for (const auto& side : sides) {
        const float x = nearest->x + side[0], y = nearest->y + side[1];
        if (x < cameraX - 3.5f || x > cameraX + 3.5f) continue;
        if (std::fabs(GroundHeight(stage, x, y) - nearest->z) < 0.3f) {
          goalX = x;
          goalY = y;
          break;
        }
      }
    } else if (!level) {
      // Below it: close in until the ledge stops the hero, who then jumps up.
      goalX = nearest->x + (dx >= 0.0f ? -0.5f : 0.5f);
    }
  }

  if (bot->sidestepTime > 0.0f) {
    // Something is in the way: go round it across the band for a moment.
    bot->sidestepTime -= frameDelta;
    goalX = h.x;
    goalY = h.y + 2.0f * bot->sidestepDirection;
  }
  bool right = goalX - h.x > 0.1f, left = goalX - h.x < -0.1f;
  bool down = goalY - h.y > 0.1f, up = goalY - h.y < -0.1f;
  if (bot->detourTime > 0.0f) {
    // Along the high wall, pressed against it: the move slides until its end.
    bot->detourTime -= frameDelta;
    right = bot->detourX > 0;
    left = bot->detourX < 0;
    down = bot->detourY > 0;
    up = bot->detourY < 0;
  }
  HoldDirections(base, right, left, down, up);

  const bool wantsToMove = right || left || down || up;
  const bool moved = std::fabs(h.x - bot->lastX) + std::fabs(h.y - bot->lastY) > 0.001f;
  bot->stuckTime = wantsToMove && !moved && Idle(h) ? bot->stuckTime + frameDelta : 0.0f;
  // Less a hair, so that three frames at 60 a second are enough as they always were.
  if (bot->stuckTime >= BOT_STUCK_SECONDS - 0.001f && controlState[base + CONTROL_JUMP] == 0) {
    // Walled in by higher ground: jump, still steering toward the goal. Blocked
    // by a body instead, a jump only lands on its head: step aside.
    const float ax = right ? 1.0f : left ? -1.0f : 0.0f, ay = down ? 1.0f : up ? -1.0f : 0.0f;
    const float probe = h.radius + 0.15f;
    const float wall = h.z + 0.001f;
    float ahead = std::max({GroundHeight(stage, h.x + ax * probe, h.y + ay * probe),
                            GroundHeight(stage, h.x + ax * probe, h.y), GroundHeight(stage, h.x, h.y + ay * probe)});
    // A post caught by one corner of the footprint, off the line ahead: step
    // away from that side. Going across the band, a corner's post is a wall.
    float cornerSide = 0.0f;
    if (ax != 0.0f) {
      if (GroundHeight(stage, h.x + ax * probe, h.y - h.radius) > wall) cornerSide = -1.0f;
      else if (GroundHeight(stage, h.x + ax * probe, h.y + h.radius) > wall) cornerSide = 1.0f;
    } else if (ay != 0.0f) {
      ahead = std::max({ahead, GroundHeight(stage, h.x - h.radius, h.y + ay * probe),
                        GroundHeight(stage, h.x + h.radius, h.y + ay * probe)});
    }
    if (ahead > h.z + BOT_JUMP_HEIGHT && bot->detourTime <= 0.0f) {
      // Too high to jump onto: go round it, toward the side where it ends sooner.
      int side = h.y < stage->width * 0.6f ? 1 : -1;
      for (float k = 0.5f; k <= BOT_DETOUR_SEARCH; k += 0.5f) {
        const float px = h.x + ax * probe, py = h.y + ay * probe;
        if (ax != 0.0f) {
          if (GroundHeight(stage, px, h.y + k) <= h.z + 0.5f) { side = 1; break; }
          if (GroundHeight(stage, px, h.y - k) <= h.z + 0.5f) { side = -1; break; }
        } else {
          if (GroundHeight(stage, h.x + k, py) <= h.z + 0.5f) { side = 1; break; }
          if (GroundHeight(stage, h.x - k, py) <= h.z + 0.5f) { side = -1; break; }
        }
      }
      bot->detourTime = BOT_DETOUR_SECONDS;
      bot->detourX = ax != 0.0f ? static_cast<int>(ax) : side;
      bot->detourY = ax != 0.0f ? side : static_cast<int>(ay);
    } else if (ahead > wall || bot->sidestepTime > 0.0f || bot->detourTime > 0.0f) {
      HarnessPress(base + CONTROL_JUMP);
      ++bot->jumps;
    } else {
      bot->sidestepTime = BOT_SIDESTEP_SECONDS;
      // Away from the post, or toward the middle of the band, where there is room.
      bot->sidestepDirection = cornerSide != 0.0f ? -cornerSide : (h.y < stage->width * 0.6f ? 1.0f : -1.0f);
    }
    bot->stuckTime = 0.0f;
  }
  bot->lastX = h.x;
  bot->lastY = h.y;
}
