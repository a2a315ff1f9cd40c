// Where every blow ends: whether the victim takes it, how much life it
// costs, how the victim turns and whether it flinches or falls.
#pragma once

#include <cstdint>

#include "actors/actor.h"

// Life taken by a blow of the given damage for one random draw r (0..32767):
// damage varied by at most a fifth either way, truncated toward zero.
int32_t BlowAmount(int32_t damage, int32_t r);
// True when the blow told: the victim was not turned aside by a state or protection.
bool HitActor(Actor* victim, Actor* attacker, int32_t damage);

// Hit-stop: a blow that lands freezes the striker and the struck for a moment
// while the rest of the world goes on. Whole steps of 1/60 s.
constexpr float HIT_STOP_LIGHT = 2.0f / 60.0f;       // an ordinary blow that makes the victim flinch
constexpr float HIT_STOP_KNOCKDOWN = 4.0f / 60.0f;   // any blow that knocks the victim down
constexpr float HIT_STOP_JUMP_ATTACK = 5.0f / 60.0f;
constexpr float HIT_STOP_LEAP = 6.0f / 60.0f;
constexpr float HIT_STOP_BLAST = 4.0f / 60.0f;       // the potion's victims only; the drinker goes on
// Below this a stop is over: float steps never sum to exactly the stop.
constexpr float HIT_STOP_EPSILON = 0.0001f;
// How long the display shows the life of the enemy a hero struck last.
constexpr float LAST_VICTIM_SECONDS = 2.0f;

// The stop a landed blow gives, by what the attacker did and whether the victim went down.
float HitStopFor(const Actor* attacker, bool victimDown);
// At the start of an actor's update, with the step's length: true while the
// actor is frozen, and its update is skipped. Also ages the hero's last-victim clock.
bool HitStopHolds(Actor* actor, float seconds);
