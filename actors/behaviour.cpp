#include "actors/behaviour.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "actors/actor_grid.h"
#include "actors/actor_sound.h"
#include "actors/combat.h"
#include "actors/movement.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "app/shared_assets.h"
#include "assets/model_draw.h"
#include "flow/game_state.h"
#include "scene/camera.h"
#include "scene/shake.h"
#include "sim/game_record.h"
#include "sim/step_input.h"

float AnimLength(const Actor* actor, int state) {
  const Model* model = actor->models[PART_WEAPON];
  if (model == nullptr || state < 0 || state >= model->animationCount) return 0.0f;
  const ModelAnimation& a = model->animations[state];
  return static_cast<float>(a.frameCount - 1) * a.frameDuration;
}

namespace {

// The unit step of a facing, in eighths of a turn from +y toward +x.
void FacingStep(int facing, float* sx, float* sy) {
  const double angle = facing * 3.14159265358979323846 / 4.0;
  *sx = static_cast<float>(std::sin(angle));
  *sy = static_cast<float>(std::cos(angle));
}

bool IsAirborne(int state) {
  return state == STATE_LEAP || state == STATE_JUMP || state == STATE_JUMP_ATTACK;
}

bool IsAttack(int state) {
  return state == STATE_ATTACK1 || state == STATE_ATTACK2 || state == STATE_ATTACK3;
}

bool OnGround(const Actor* a) {
  const float above = a->z - SupportUnder(a, a->x, a->y, a->radius);
  return above >= 0.0f && above < STEP_TOLERANCE;
}

void Sound(const Actor* a, int soundId) {
  AskActorSound(soundId, a->x, a->y, a->z);
}

void AttackCry(const Actor* a) {
  Sound(a, RandomInt() % 2 == 0 ? SOUND_HERO_ATTACK1 : SOUND_HERO_ATTACK2);
}

// A blow and its sound: one of the hits when it told, a dull knock when it met
// only bodies that turned it aside, a swish when it met nobody. heavySound is
// the leap's own hit, or -1 for one of the three ordinary hits.
void Strike(Actor* a, int32_t damage, float heightOffset, int heavySound) {
  const int64_t before = blowsLanded;
  if (!StrikeInFront(a, damage, heightOffset)) {
    Sound(a, SOUND_MISS);
    return;
  }
  const int hit = heavySound >= 0 ? heavySound : SOUND_HIT1 + RandomInt() % 3;
  Sound(a, blowsLanded != before ? hit : SOUND_BLOCK);
}

int ControlBase(const Actor* hero) {
  return hero == &actors[0] ? 0 : CONTROLS_PER_PLAYER;
}

void HeroMovement(Actor* hero) {
  const int s = hero->state;
  if (s != STATE_STAND && s != STATE_WALK && s != STATE_RUN && s != STATE_JUMP &&
      s != STATE_JUMP_ATTACK)
    return;
  const int base = ControlBase(hero);
  bool held[8];
  bool any = false;
  for (int k = 0; k < 8; ++k) {
    held[k] = controlState[base + k] != 0;
    any = any || held[k];
  }
  if (!any) {
    if (s == STATE_WALK || s == STATE_RUN) SetState(hero, STATE_STAND, frameDelta);
    return;
  }

  const bool down = held[CONTROL_DOWN], right = held[CONTROL_RIGHT];
  const bool up = held[CONTROL_UP], left = held[CONTROL_LEFT];
  if (held[CONTROL_DOWN_RIGHT] || (down && right)) hero->facing = 1;
  else if (held[CONTROL_UP_RIGHT] || (up && right)) hero->facing = 3;
  else if (held[CONTROL_UP_LEFT] || (up && left)) hero->facing = 5;
  else if (held[CONTROL_DOWN_LEFT] || (down && left)) hero->facing = 7;
  else if (down) hero->facing = 0;
  else if (right) hero->facing = 2;
  else if (up) hero->facing = 4;
  else hero->facing = 6;

  if (hero->state == STATE_STAND) {
    // The step clock, which the presses are timed on; unsigned, so a slot
    // never pressed (ticks -20000) is always a walk.
    const uint32_t since = StepClockMs(game.steps) - static_cast<uint32_t>(previousPressTicks[base + hero->facing]);
    SetState(hero, since <= DOUBLE_TAP_MS ? STATE_RUN : STATE_WALK, frameDelta);
  }

  const int ax = (held[CONTROL_DOWN_RIGHT] || right || held[CONTROL_UP_RIGHT] ? 1 : 0) -
                 (held[CONTROL_UP_LEFT] || left || held[CONTROL_DOWN_LEFT] ? 1 : 0);
  const int ay = (down || held[CONTROL_DOWN_RIGHT] || held[CONTROL_DOWN_LEFT] ? 1 : 0) -
                 (held[CONTROL_UP_RIGHT] || up || held[CONTROL_UP_LEFT] ? 1 : 0);
  const float speed = hero->state == STATE_RUN ? hero->runSpeed : hero->walkSpeed;
  const bool moved = SlideMove(hero, ax * speed * frameDelta, ay * speed * frameDelta);
  if (!moved && hero->state == STATE_RUN) {
    SetState(hero, STATE_WALK, hero->stateTime);
  }
}

// Enemies beyond the screen wait for the heroes to come. One in view does
// not: its target may be held back while the other hero cannot come nearer,
// and then nobody would ever reach it. Nor does one within reach of a hero
// who stands at the camera's front wall, for the same reason.
bool WaitsAhead(const Actor* e, const Actor* t) {
  if (e->x - t->x < WAIT_DISTANCE) return false;
  if (e->x - e->radius < cameraX + WAIT_OUT_OF_VIEW) return false;
  for (int slot = 0; slot < 2; ++slot) {
    const Actor& h = actors[slot];
    if (h.active && h.life > 0 && h.x + h.radius >= cameraX + CAMERA_HALF_WINDOW - AT_FRONT_WALL &&
        e->x - h.x < WAIT_DISTANCE)
      return false;
  }
  return true;
}

// heldInPlace: FallOrSlide left the enemy where it stood this frame.
void EnemyLogic(Actor* e, bool heldInPlace) {
  Actor* t = TargetOf(*e);
  if (t == nullptr || !t->active) {
    ChooseTarget(e);
    if (e->target == NO_TARGET && e->life > 0 && e->state != STATE_STAND)
      SetState(e, STATE_STAND, 0.0f);
    return;
  }
  if (WaitsAhead(e, t)) return;

  const float dx = t->x - e->x;
  const float dy = t->y - e->y;
  const float headTop = t->z + t->height;
  const bool onTarget = headTop - 0.0001f < e->z && e->z < headTop + 0.0001f;
  const bool isKnight = e->kind == KIND_KNIGHT;
  // Nor does a blow start at a hero still getting up: one timed to land as he
  // stands would knock him down again before he can act, over and over.
  const bool targetDown = t->state == STATE_DOWN || t->state == STATE_GET_UP || t->life <= 0;

  if (onTarget && e->state == STATE_STAND && e->stateTime > 0.6f) {
    // Pick a way off the head; FallOrSlide does the pushing.
    e->facing = RandomInt() % 8;
    e->stateTime = 0.0f;
  } else if (onTarget && heldInPlace &&
             (e->state == STATE_STAND || e->state == STATE_WALK || e->state == STATE_RUN)) {
    // The way off is shut (the camera's wall, another body on the same head):
    // try another. A walker never gets the standing rule above, and would
    // push against it for good with the hero pinned below.
    e->facing = RandomInt() % 8;
  }

  if (!onTarget && (e->state == STATE_STAND || e->state == STATE_WALK || e->state == STATE_RUN ||
                    e->state == STATE_JUMP)) {
    if (dy > 0.3f && dx > 0.3f) e->facing = 1;
    else if (dy < -0.3f && dx > 0.3f) e->facing = 3;
    else if (dy < -0.3f && dx < -0.3f) e->facing = 5;
    else if (dy > 0.3f && dx < -0.3f) e->facing = 7;
    else if (dy > 0.3f) e->facing = 0;
    else if (dx > 0.3f) e->facing = 2;
    else if (dy < -0.3f) e->facing = 4;
    else if (dx < -0.3f) e->facing = 6;
  }

  const float range = e->hitRadius + e->reach + 0.3f;
  if (std::fabs(dx) < range && std::fabs(dy) < range && !onTarget &&
      (e->state == STATE_STAND || e->state == STATE_WALK)) {
    const bool ready = e->previousState == STATE_GET_UP ||
                       (e->previousState == STATE_HURT && (isKnight || RandomInt() % 4 == 0)) ||
                       e->stateTime > 0.5f;
    if (ready) {
      if (targetDown) {
        SetState(e, STATE_STAND, frameDelta);
      } else if (isKnight) {
        SetState(e, STATE_ATTACK1, frameDelta);
        Sound(e, SOUND_KNIGHT_ATTACK);
      } else {
        SetState(e, RandomInt() % 2 == 0 ? STATE_ATTACK1 : STATE_ATTACK2, frameDelta);
        AttackCry(e);
      }
    }
  }

  if (e->state == STATE_RUN && std::fabs(dx) > 3.6f && std::fabs(dx) < 4.0f &&
      RandomInt() % 10 == 0) {
    SetState(e, STATE_LEAP, frameDelta);
    e->verticalSpeed = 5.75f;
  }

  if (t->state != STATE_DOWN && t->state != STATE_GET_UP && t->life > 0 && !onTarget) {
    if (e->state == STATE_STAND) {
      const bool run = !isKnight && RandomInt() % 10 == 0;
      SetState(e, run ? STATE_RUN : STATE_WALK, frameDelta);
    } else if (e->state == STATE_WALK && !isKnight) {
      float p = e->stateTime;
      while (p > 3.0f) p -= 3.0f;
      if (p < 0.1f && ((std::fabs(dx) > 5.0f && RandomInt() <= 10921) || RandomInt() <= 1637)) {
        SetState(e, STATE_RUN, e->stateTime);
      }
    } else if (e->state == STATE_RUN) {
      float p = e->stateTime;
      while (p > 2.0f) p -= 2.0f;
      if (p < 0.1f && ((std::fabs(dx) < 2.0f && RandomInt() <= 16382) || RandomInt() <= 3275)) {
        SetState(e, STATE_WALK, e->stateTime);
      }
    }
  }

  if ((e->state == STATE_WALK || e->state == STATE_RUN || e->state == STATE_JUMP) && !onTarget) {
    const int ax = dx > 0.3f ? 1 : (dx < -0.3f ? -1 : 0);
    const int ay = dy > 0.3f ? 1 : (dy < -0.3f ? -1 : 0);
    const float speed = e->state == STATE_RUN ? e->runSpeed : e->walkSpeed;
    if (!SlideMove(e, ax * speed * frameDelta, ay * speed * frameDelta) &&
        e->state != STATE_JUMP) {
      // Blocked below a higher target, a raider may jump; a knight never does.
      const bool jumps = !isKnight && OnGround(e) && t->z - e->z > 0.1f &&
                         t->state != STATE_JUMP && e->stateTime < 0.1f && RandomInt() % 2 == 0;
      if (jumps) {
        if (e->state == STATE_WALK)
          e->verticalSpeed = RandomInt() <= 6552 ? 14.5f : 11.5f;
        else
          e->verticalSpeed = 14.5f;
        SetState(e, STATE_JUMP, frameDelta);
        Sound(e, SOUND_JUMP);
      } else if (e->state == STATE_RUN) {
        SetState(e, STATE_WALK, e->stateTime);
      }
    }
  }

  if (t->life <= 0 || t->state == STATE_DOWN) ChooseTarget(e);
}

// Returns false when the actor has left the stage or respawned: its update ends.
bool AirborneAndDowned(Actor* a) {
  if (IsAirborne(a->state) && UpdateAirborne(a)) {
    if (a->state == STATE_JUMP) {
      SetState(a, STATE_STAND, 0.0f);
    } else if (a->state == STATE_JUMP_ATTACK) {
      // The blow lands at the end of attack 2.
      SetState(a, STATE_ATTACK2, a->stateTime);
    }
  }

  if (a->state == STATE_LEAP) {
    float sx = 0.0f, sy = 0.0f;
    FacingStep(a->facing, &sx, &sy);
    if (!TryMove(a, sx * 10.0f * frameDelta, sy * 10.0f * frameDelta)) {
      Strike(a, a->damage * 214 / 100, 0.0f, SOUND_HIT4);
      SetState(a, STATE_STAND, frameDelta);
    }
  }

  if (a->state != STATE_DOWN) return true;
  if (a->life <= 0 && a->stateTime > RESPAWN_DELAY) {
    if (!IsHeroSlot(a)) {
      a->active = false;
      return false;
    }
    a->extraLives -= 1;
    if (a->extraLives >= 0) {
      SetState(a, STATE_STAND, 0.0f);
      a->life = RESPAWN_LIFE;
      a->invulnerable = true;
      a->invulnerableTime = 0.0f;
    } else {
      a->extraLives = -1;
      a->active = false;
      stepEvents.lampLost[a == &actors[0] ? 0 : 1] = true;
    }
    return false;
  }

  // Knock-back: away from where the actor faces, which HitActor turned toward the blow.
  const float length = AnimLength(a, STATE_DOWN);
  if (a->stateTime < length + 0.2f) {
    float sx = 0.0f, sy = 0.0f;
    FacingStep(a->facing, &sx, &sy);
    float v = a->fallSpeed * frameDelta;
    if (a->stateTime > length) v *= 0.5f;
    TryMove(a, -sx * v, -sy * v);
  }
  return true;
}

float JumpRiseLength(const Actor* hero) {
  const Model* body = hero->models[PART_BODY];
  if (body == nullptr || STATE_JUMP >= body->animationCount) return 0.0f;
  const ModelAnimation& a = body->animations[STATE_JUMP];
  return static_cast<float>(a.frameCount - 1) * a.frameDuration;
}

// A fresh press, or one made while the hero was frozen by a hit-stop.
bool FreshPress(const Actor* hero, int control) {
  return controlState[ControlBase(hero) + control] == 1 || hero->heldPress == control;
}

void HeroActions(Actor* hero) {
  const int s = hero->state;
  const bool attack = FreshPress(hero, CONTROL_ATTACK);
  const bool jump = FreshPress(hero, CONTROL_JUMP);
  const bool potion = FreshPress(hero, CONTROL_POTION);
  hero->heldPress = -1;
  if (attack) {
    if (s == STATE_STAND || s == STATE_WALK) {
      const int pick = RandomInt() % 3;
      SetState(hero, pick == 0 ? STATE_ATTACK1 : (pick == 1 ? STATE_ATTACK2 : STATE_ATTACK3),
               frameDelta);
      AttackCry(hero);
    } else if (s == STATE_RUN) {
      SetState(hero, STATE_LEAP, frameDelta);
      hero->verticalSpeed = 5.75f;
    } else if (s == STATE_JUMP && hero->stateTime >= JumpRiseLength(hero)) {
      SetState(hero, STATE_JUMP_ATTACK, frameDelta);
      AttackCry(hero);
    }
  } else if (jump) {
    if ((s == STATE_STAND || s == STATE_WALK || s == STATE_RUN) && OnGround(hero)) {
      hero->verticalSpeed = s == STATE_RUN ? 14.5f : 11.5f;
      SetState(hero, STATE_JUMP, frameDelta);
      Sound(hero, SOUND_JUMP);
    }
  } else if (potion) {
    // The potion is counted when the blast goes off.
    if ((s == STATE_STAND || s == STATE_WALK || s == STATE_HURT) && !hero->invulnerable &&
        hero->potions != 0)
      SetState(hero, STATE_DRINK, frameDelta);
  }
}

void PotionBlast(Actor* hero) {
  hero->potions -= 1;
  for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i) {
    Actor* e = &actors[i];
    if (e->active && e->x - hero->x < BLAST_REACH) HitActor(e, hero, BLAST_DAMAGE);
  }
  Sound(hero, SOUND_MAGIC);
  AskForShake(&stepEvents, SHAKE_BLAST);
}

void CompleteStates(Actor* a) {
  if (a->state == STATE_DOWN && a->life > 0 && a->stateTime >= a->downTime)
    SetState(a, STATE_GET_UP, a->stateTime - a->downTime);
  if (a->state == STATE_LEAP && a->stateTime >= a->leapTime)
    SetState(a, STATE_STAND, a->stateTime - a->leapTime);
  if (a->state == STATE_HURT && a->stateTime >= a->hurtTime)
    SetState(a, STATE_STAND, a->stateTime - a->hurtTime);
  if (a->state == STATE_JUMP_ATTACK && a->stateTime >= 1.25f * AnimLength(a, STATE_JUMP_ATTACK)) {
    Strike(a, a->damage * 143 / 100, -0.4f, -1);
    SetState(a, STATE_JUMP, 5.0f);   // the falling pose
  }
  if (a->state == STATE_DRINK && a->stateTime >= 0.4f) {
    // HitActor must still see the drink state: that is what makes it the blast.
    PotionBlast(a);
    SetState(a, STATE_BLAST, a->stateTime - 0.4f);
  }
  if (a->state == STATE_BLAST && a->stateTime >= 0.5f)
    SetState(a, STATE_STAND, a->stateTime - 0.5f);
  if (IsAttack(a->state) && a->stateTime >= 1.25f * AnimLength(a, a->state)) {
    Strike(a, a->damage, 0.0f, -1);
    SetState(a, STATE_STAND, 0.0f);
  }
  if (a->state == STATE_GET_UP) {
    const float length = AnimLength(a, STATE_GET_UP);
    if (a->stateTime >= length) SetState(a, STATE_STAND, a->stateTime - length);
  }
}

}  // namespace

bool StrikeInFront(Actor* actor, int32_t damage, float heightOffset) {
  float sx = 0.0f, sy = 0.0f;
  FacingStep(actor->facing, &sx, &sy);
  return HitBox(actor, actor->x + sx * actor->reach, actor->y + sy * actor->reach,
                actor->z + actor->hitHeight + heightOffset, actor->hitRadius, damage);
}

void ChooseTarget(Actor* enemy) {
  auto available = [](const Actor& h) { return h.active && h.life > 0 && !h.invulnerable; };
  const bool first = available(actors[0]);
  const bool second = available(actors[1]);
  if (first && second)
    SetTarget(enemy, RandomInt() % 2 == 1 ? &actors[0] : &actors[1]);
  else if (first)
    SetTarget(enemy, &actors[0]);
  else if (second)
    SetTarget(enemy, &actors[1]);
  else
    SetTarget(enemy, nullptr);
}

void UpdateActor(Actor* a) {
  // Frozen by a blow just landed: nothing of it moves, not even its clocks.
  // A hero's press in that time is kept for when it ends, so no blow is lost.
  if (HitStopHolds(a, frameDelta)) {
    if (IsHeroSlot(a)) {
      for (int control : {CONTROL_ATTACK, CONTROL_JUMP, CONTROL_POTION})
        if (controlState[ControlBase(a) + control] == 1) a->heldPress = control;
    }
    return;
  }
  a->stateTime += frameDelta;
  if (a->invulnerable) a->invulnerableTime += frameDelta;
  a->previousZ = a->z;

  if (a->life > 0) {
    ClampToCamera(a);
  } else if (a->state != STATE_DOWN) {
    SetState(a, STATE_DOWN, a->stateTime);
  }

  StepUp(a);
  if (a->invulnerable && a->invulnerableTime > PROTECTION_TIME) a->invulnerable = false;

  const float beforeX = a->x, beforeY = a->y;
  if (!IsAirborne(a->state)) FallOrSlide(a);
  const bool heldInPlace = a->x == beforeX && a->y == beforeY;

  const bool hero = IsHeroSlot(a);
  if (hero)
    HeroMovement(a);
  else
    EnemyLogic(a, heldInPlace);

  if (!AirborneAndDowned(a)) return;
  if (hero) HeroActions(a);
  CompleteStates(a);

  if (a->previousZ > SPLASH_HEIGHT && a->z <= SPLASH_HEIGHT && stageNumber != 1)
    Sound(a, SOUND_FOOT_SPLASH);

  const int s = a->state;
  if ((s == STATE_STAND || s == STATE_WALK || s == STATE_RUN || s == STATE_GET_UP) &&
      a->models[PART_WEAPON] != nullptr)
    WrapAnimationTime(&a->stateTime, a->models[PART_WEAPON], s);
}

void UpdateActors() {
  if (actorGridEnabled) BuildActorGrid(SUPPORT_MARGIN);
  for (int i = 0; i < ACTOR_COUNT; ++i) {
    if (!actors[i].active) continue;
    UpdateActor(&actors[i]);
    // Only the actor being updated moves in its update, and it never asks
    // about itself; so re-binning it here keeps the grid exact for the rest.
    ActorGridMoved(&actors[i]);
  }
  ClearActorGrid();
}
