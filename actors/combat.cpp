#include "actors/combat.h"

#include <cstdint>

#include "actors/actor_sound.h"
#include "actors/behaviour.h"
#include "actors/movement.h"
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
  PlayActorSound(SOUND_FALL, victim->x, victim->y, victim->z);
}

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
    return;
  }

  // A light blow does not restart a flinch already running.
  if (victim->state == STATE_HURT) return;
  victim->stateTime = 0.0f;
  if (victim->life > 0) {
    SetState(victim, STATE_HURT, victim->stateTime);
  } else {
    KnockDown(victim);
  }
}
