// One frame of every actor: heroes follow their controls, enemies pursue and
// attack, states run their course.
#pragma once

#include <cstdint>

#include "actors/actor.h"

constexpr uint32_t DOUBLE_TAP_MS = 499;       // a second press within this many ms runs
constexpr float RESPAWN_DELAY = 7.0f;         // seconds a dead actor lies before it leaves
constexpr float PROTECTION_TIME = 3.0f;       // seconds of respawn protection
constexpr float WAIT_DISTANCE = 10.0f;        // enemies this far ahead of their target wait...
constexpr float WAIT_OUT_OF_VIEW = 9.0f;      // ...when their body is this far ahead of cameraX (drawing's cut)
constexpr float AT_FRONT_WALL = 0.05f;        // a hero this close to the camera's front wall can go no further
constexpr float BLAST_REACH = 10.0f;          // the potion blast reaches enemies x - hero x below this
constexpr int32_t BLAST_DAMAGE = 30;
constexpr float SPLASH_HEIGHT = 4.6f;         // feet passing down to this height splash
constexpr int32_t RESPAWN_LIFE = 150;


// (frameCount - 1) * frameDuration of the state's animation in the actor's weapon model; 0 without one.
float AnimLength(const Actor* actor, int state);

void UpdateActors();
void UpdateActor(Actor* actor);
void ChooseTarget(Actor* enemy);
// The actor's blow: a cube of half-side hitRadius, reach ahead along facing and
// hitHeight + heightOffset above the feet.
bool StrikeInFront(Actor* actor, int32_t damage, float heightOffset);
