#include "actors/combat.h"

#include <cstddef>
#include <cstdint>

#include "actors/actor_sound.h"
#include "scene/shake.h"
#include "sim/game_record.h"
#include "sim/step_input.h"
#include "app/frame_timer.h"
#include "app/shared_assets.h"

int32_t BlowAmount(int32_t damage, int32_t r) {
  // The constants are single-precision values carried into double arithmetic:
  // 0.2f is a hair above 0.2, so multiples of 5 fall just short at the top.
  const double bracket = static_cast<double>(r) / static_cast<double>(32767.0f) /
                             static_cast<double>(2.5f) -
                         static_cast<double>(0.2f);
  return damage + static_cast<int32_t>(static_cast<double>(damage) * bracket);
}

static int32_t SaturatedSum(int32_t value, int64_t change) {
  const int64_t sum = static_cast<int64_t>(value) + change;
  return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

static bool IsImmuneState(int state) {
  return state == STATE_DOWN || state == STATE_GET_UP || state == STATE_DRINK ||
         state == STATE_BLAST;
}

static void KnockDown(Actor* victim) {
  SetState(victim, STATE_DOWN, victim->stateTime);
  AskActorSound(SOUND_FALL, victim->x, victim->y, victim->z);
  AskForShake(&stepEvents, SHAKE_KNOCKDOWN);
}

int64_t blowsLanded = 0;

float HitStopFor(const Actor* attacker, bool victimDown) {
  switch (attacker->state) {
    case STATE_DRINK: return HIT_STOP_BLAST;
    case STATE_LEAP: return HIT_STOP_LEAP;
    case STATE_JUMP_ATTACK: return HIT_STOP_JUMP_ATTACK;
    default: return victimDown ? HIT_STOP_KNOCKDOWN : HIT_STOP_LIGHT;
  }
}

bool HitStopHolds(Actor* actor, float seconds) {
  if (actor->lastVictim >= 0) {
    actor->lastVictimTime += seconds;
    if (actor->lastVictimTime > LAST_VICTIM_SECONDS) actor->lastVictim = -1;
  }
  if (actor->hitStop <= HIT_STOP_EPSILON) {
    actor->hitStop = 0.0f;
    return false;
  }
  actor->hitStop -= seconds;
  return true;
}

namespace {

// The longer of a stop already running and a new one: a second blow in the
// same step does not add up.
void Freeze(Actor* actor, float seconds) {
  if (seconds > actor->hitStop) actor->hitStop = seconds;
}

// Called once the blow has told: both freeze, the attacker in the pose of
// the strike (its update changes state right after the blow).
void LandBlow(Actor* victim, Actor* attacker) {
  ++blowsLanded;
  const float stop = HitStopFor(attacker, victim->state == STATE_DOWN);
  // A victim after the attacker in slot order has its update still to come in
  // this step, which would take the first step of its stop at once: both
  // must move again in the same step.
  const std::ptrdiff_t slot = victim - actors;
  const bool updatesLater = slot > attacker - actors && slot < ACTOR_COUNT && attacker >= actors;
  Freeze(victim, stop + (updatesLater ? frameDelta : 0.0f));
  victim->hitStopState = -1;
  if (attacker->state != STATE_DRINK) {
    Freeze(attacker, stop);
    attacker->hitStopState = attacker->state;
    attacker->hitStopStateTime = attacker->stateTime;
  }
  if (IsHeroSlot(attacker) && slot >= FIRST_ENEMY_SLOT && slot < ACTOR_COUNT) {
    attacker->lastVictim = static_cast<int32_t>(slot);
    attacker->lastVictimTime = 0.0f;
  }
}

}  // namespace

void HitActor(Actor* victim, Actor* attacker, int32_t damage) {
  // An enemy struck by a hero turns on that hero, even when the blow does nothing.
  if (!IsHeroSlot(victim) && IsHeroSlot(attacker)) SetTarget(victim, attacker);

  const bool blast = attacker->state == STATE_DRINK;
  if (!(blast && victim->life > 0)) {
    if (IsImmuneState(victim->state) || victim->invulnerable || attacker->invulnerable) return;
  }

  if (blast) {
    victim->facing = victim->x > attacker->x ? 6 : 2;
  } else {
    victim->facing = attacker->facing <= 3 ? attacker->facing + 4 : attacker->facing - 4;
  }

  const int32_t amount = BlowAmount(damage, RandomInt());
  // Saturated: an enemy that keeps striking keeps adding to its own score.
  victim->life = SaturatedSum(victim->life, -static_cast<int64_t>(amount));
  attacker->score = SaturatedSum(attacker->score, amount);

  const bool byKnight = attacker->kind == KIND_KNIGHT;
  const bool byLeap = attacker->state == STATE_LEAP;
  const bool heavy = byKnight || byLeap || attacker->state == STATE_JUMP_ATTACK || blast;
  if (heavy) {
    victim->stateTime = 0.0f;
    if (victim->kind == KIND_KNIGHT && (byKnight || byLeap) && RandomInt() % 2 == 0) {
      SetState(victim, STATE_HURT, victim->stateTime);
    } else {
      KnockDown(victim);
    }
    LandBlow(victim, attacker);
    return;
  }

  // A light blow does not restart a flinch already running.
  if (victim->state != STATE_HURT) {
    victim->stateTime = 0.0f;
    if (victim->life > 0) {
      SetState(victim, STATE_HURT, victim->stateTime);
    } else {
      KnockDown(victim);
    }
  }
  LandBlow(victim, attacker);
}
