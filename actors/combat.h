// Where every blow ends: whether the victim takes it, how much life it
// costs, how the victim turns and whether it flinches or falls.
#pragma once

#include <cstdint>

#include "actors/actor.h"

// Life taken by a blow of the given damage for one random draw r (0..32767):
// damage varied by at most a fifth either way, truncated toward zero.
int32_t BlowAmount(int32_t damage, int32_t r);
void HitActor(Actor* victim, Actor* attacker, int32_t damage);
