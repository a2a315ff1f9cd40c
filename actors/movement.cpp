#include "actors/movement.h"

#include <algorithm>
#include <cmath>

#include "actors/actor_grid.h"
#include "actors/combat.h"
#include "app/frame_timer.h"
#include "scene/camera.h"
#include "scene/hit_sparks.h"
#include "sim/step_input.h"
#include "world/stage.h"
#include "world/terrain_query.h"

SupportObserver supportObserver = nullptr;

namespace {

// Two bodies put into each other without a collision test (a respawn, the
// camera's clamp) would each stand in the other's way for good. A body whose
// footprint already overlaps another's, and whose feet are not above that
// one's feet, is neither blocked nor carried by it, so the two can always
// step apart. Standing on a body or landing on it keeps the feet above its
// feet, and a body beside another overlaps nothing: those are as before.
bool AlreadyInside(const Actor* self, const Actor& p) {
  const float reach = self->radius + p.radius + SUPPORT_MARGIN;
  if (!(std::fabs(self->x - p.x) < reach && std::fabs(self->y - p.y) < reach)) return false;
  return self->z <= p.z + STEP_TOLERANCE && p.z < self->z + self->height - STEP_TOLERANCE;
}

// The ground, or a camera wall where self may not go, at the point (x, y).
float GroundOrWall(const Actor* self, float x, float y) {
  // The camera's walls: behind it for everyone, ahead of it only for heroes.
  if (x < cameraX - CAMERA_HALF_WINDOW) return OUTSIDE_HEIGHT;
  if (IsHeroSlot(self) && x > cameraX + CAMERA_HALF_WINDOW) return OUTSIDE_HEIGHT;
  return GroundHeight(stage, x, y);
}

// The top p offers self where the two overlap, or nothing (false).
bool BodyTop(const Actor* self, const Actor& p, float* top) {
  if (!p.active || &p == self) return false;
  // Dead enemies are no obstacle; dead heroes still are.
  if (p.kind != KIND_HERO && p.life <= 0) return false;
  // Under p only when p's feet are below self's head.
  if (!(self->z + self->height > p.z - HEAD_CLEARANCE)) return false;
  if (AlreadyInside(self, p)) return false;
  const bool lying = p.kind != KIND_HERO && p.state == STATE_DOWN;
  *top = lying ? p.z + LYING_HEIGHT_FACTOR * p.height : p.z + p.height;
  return true;
}

}  // namespace

float SupportAt(const Actor* self, float x, float y) {
  float best = GroundOrWall(self, x, y);
  uint8_t near[ACTOR_COUNT];   // every slot but those the grid rules out, in slot order
  const int nearCount = ActorsNear(x, y, near);
  for (int k = 0; k < nearCount; ++k) {
    const Actor& p = actors[near[k]];
    const float reach = p.radius + SUPPORT_MARGIN;
    if (!(p.x - reach < x && x < p.x + reach)) continue;
    if (!(p.y - reach < y && y < p.y + reach)) continue;
    float top = 0.0f;
    if (BodyTop(self, p, &top) && top > best) best = top;
  }
  if (supportObserver) supportObserver(self, x, y, best);
  return best;
}

float SupportUnder(const Actor* self, float x, float y, float r) {
  // The heroes may not drift further apart across the stage than the camera shows.
  for (int slot = 0; slot < 2; ++slot) {
    const Actor& other = actors[1 - slot];
    if (self == &actors[slot] && other.active && std::fabs(y - other.y) > HERO_SPREAD)
      return OUTSIDE_HEIGHT;
  }
  // Ground and walls by the corners; bodies by footprint against footprint.
  // Testing only the corners against another body would let a mover wider
  // than that body (a knight against a hero) walk into it when the two are
  // nearly level on one axis: all four corners then lie beyond its sides.
  const float corners[4][2] = {{x + r, y - r}, {x + r, y + r}, {x - r, y + r}, {x - r, y - r}};
  float best = -OUTSIDE_HEIGHT;
  for (const auto& corner : corners) best = std::max(best, GroundOrWall(self, corner[0], corner[1]));
  // One list for the whole footprint, each candidate once: a list per corner
  // held most of the crowd four times over. The largest support is the same
  // whatever the candidates' order, so the answer is the plain scan's.
  uint8_t near[ACTOR_COUNT];
  const int nearCount = ActorsNearSquare(x, y, r, near);
  for (int k = 0; k < nearCount; ++k) {
    const Actor& p = actors[near[k]];
    const float reach = r + p.radius + SUPPORT_MARGIN;
    if (!(std::fabs(x - p.x) < reach && std::fabs(y - p.y) < reach)) continue;
    float top = 0.0f;
    if (BodyTop(self, p, &top) && top > best) best = top;
  }
  if (supportObserver) supportObserver(self, x, y, best);
  return best;
}

bool TryMove(Actor* self, float dx, float dy) {
  if (SupportUnder(self, self->x + dx, self->y + dy, self->radius) - self->z < STEP_TOLERANCE) {
    self->x += dx;
    self->y += dy;
    return true;
  }
  return false;
}

bool SlideMove(Actor* self, float dx, float dy) {
  if (TryMove(self, dx, dy)) return true;
  if (dx != 0.0f && TryMove(self, dx, 0.0f)) return true;
  if (dy != 0.0f && TryMove(self, 0.0f, dy)) return true;
  return false;
}

void ClampToCamera(Actor* self) {
  if (self->life <= 0) return;
  const float back = cameraX - CAMERA_HALF_WINDOW, front = cameraX + CAMERA_HALF_WINDOW;
  // Nudged until the footprint's corner really is inside: wall + r - r can
  // round a hair past the wall, and SupportAt would then read the wall as the
  // support, so StepUp never lifted an actor pushed onto higher ground and he
  // stayed sunk in it.
  if (self->x - self->radius < back) {
    self->x = back + self->radius;
    while (self->x - self->radius < back) self->x = std::nextafter(self->x, front);
  } else if (IsHeroSlot(self) && self->x + self->radius > front) {
    self->x = front - self->radius;
    while (self->x + self->radius > front) self->x = std::nextafter(self->x, back);
  }
}

void StepUp(Actor* self) {
  if (self->life <= 0) return;
  const float s = SupportUnder(self, self->x, self->y, self->radius);
  // Only support that reaches into the body; a ledge above the head does nothing.
  if (s - STEP_TOLERANCE > self->z && self->z + self->height > s) self->z = s;
}

void FallOrSlide(Actor* self) {
  const float s = SupportUnder(self, self->x, self->y, self->radius);
  if (self->z > s) {
    self->z -= self->fallSpeed * frameDelta;
    if (self->z < s) self->z = s;
    return;
  }
  if (self->z > FootprintGround(stage, self->x, self->y, self->radius)) {
    // Standing on another actor: slide off along the facing, a full step per axis.
    const float step = self->fallSpeed * frameDelta;
    float dx = 0.0f, dy = 0.0f;
    switch (self->facing) {
      case 1: case 2: case 3: dx = step; break;
      case 5: case 6: case 7: dx = -step; break;
      default: break;
    }
    switch (self->facing) {
      case 7: case 0: case 1: dy = step; break;
      case 3: case 4: case 5: dy = -step; break;
      default: break;
    }
    SlideMove(self, dx, dy);
  }
}

bool UpdateAirborne(Actor* self) {
  self->z += self->verticalSpeed * frameDelta;
  if (self->verticalSpeed >= 0.0f) {
    // No landing while rising: a ledge met on the way up is StepUp's business.
    self->verticalSpeed -= GRAVITY * frameDelta;
    return false;
  }
  const float s = SupportUnder(self, self->x, self->y, self->radius);
  if (self->z <= s) {
    self->z = s;
    return true;
  }
  self->verticalSpeed -= GRAVITY * frameDelta;
  return false;
}

bool HitBox(Actor* attacker, float x, float y, float z, float r, int32_t damage) {
  bool hitAny = false;
  for (int i = 0; i < ACTOR_COUNT; ++i) {
    Actor* p = &actors[i];
    if (!p->active || p == attacker || p->life <= 0) continue;
    if (!(x + r > p->x - p->radius && p->x + p->radius > x - r)) continue;
    if (!(y + r > p->y - p->radius && p->y + p->radius > y - r)) continue;
    if (!(z + r > p->z && p->z + p->height > z - r)) continue;
    // At once, so a later victim sees what this blow did to earlier ones.
    const int32_t lifeBefore = p->life;
    HitActor(p, attacker, damage);
    hitAny = true;
    // The spark shows where the blow's cube meets the body, for blows that told.
    if (p->life < lifeBefore)
      AskForSpark(&stepEvents, std::clamp(x, p->x - p->radius, p->x + p->radius),
                     std::clamp(y, p->y - p->radius, p->y + p->radius), std::clamp(z, p->z, p->z + p->height),
                     p->state == STATE_DOWN ? KNOCKDOWN_SPARK_SCALE : 1.0f, i);
  }
  return hitAny;
}
