#include "harness_camera.h"

#include <algorithm>
#include <cmath>

#include "actors/actor.h"
#include "app/frame_timer.h"
#include "scene/camera.h"
#include "world/stage.h"

void HarnessUpdateCamera() {
  // Nobody present may be left more than 4 units behind the look-at point;
  // a dead hero who will respawn still counts.
  float leftmost = 5000.0f;
  for (const Actor& a : actors) {
    if (a.active && (a.life > 0 || a.extraLives != 0)) leftmost = std::min(leftmost, a.x - a.radius);
  }
  leftmost -= 0.05f;

  const Actor& hero1 = actors[0];
  const Actor& hero2 = actors[1];
  float lead = -1100.0f;
  if (hero1.active && hero2.active) {
    lead = std::max(hero1.x, hero2.x);
    cameraY = (hero1.y + hero2.y) / 2.0f;
  } else if (hero1.active) {
    lead = hero1.x;
    cameraY = hero1.y;
  } else if (hero2.active) {
    lead = hero2.x;
    cameraY = hero2.y;
  }

  // The limit moves on only when no living enemy is left just before it.
  if ((hero1.active && scrollLimit - hero1.x < 2.0f) || (hero2.active && scrollLimit - hero2.x < 2.0f)) {
    bool enemyAhead = false;
    for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT && !enemyAhead; ++i) {
      const Actor& e = actors[i];
      enemyAhead = e.active && e.life > 0 && e.x < scrollLimit + 4.0f;
    }
    if (!enemyAhead) scrollLimit += 8.0f;
  }

  if (lead > -1000.0f) {
    const float target = 4.0f * std::floor(lead / 4.0f) + 4.0f;
    if (target > cameraX) {
      cameraX = std::min(cameraX + 6.0f * frameDelta, target);
      if (cameraX - 4.0f > leftmost) cameraX = leftmost + 4.0f;
      if (cameraX > scrollLimit) cameraX = scrollLimit;
    }
  }

  if (stage == nullptr) return;
  if (cameraX < 8.0f) cameraX = 8.0f;
  else if (cameraX > stage->length - 8.0f) cameraX = stage->length - 8.0f;
  if (cameraY < 12.0f) cameraY = 12.0f;
  else if (cameraY > stage->width - 6.0f) cameraY = stage->width - 6.0f;
}
