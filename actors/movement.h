// Physical rules every actor obeys each frame: support, moves, the camera's
// walls, stepping up, falling, flight, and the blow's hit test.
#pragma once

#include <cstdint>

#include "actors/actor.h"

constexpr float CAMERA_HALF_WINDOW = 4.0f;     // walls at cameraX - 4 (all) and + 4 (heroes)
constexpr float HERO_SPREAD = 8.0f;            // largest y distance between the two heroes
constexpr float SUPPORT_MARGIN = 0.05f;        // another footprint supports this far beyond its radius
constexpr float HEAD_CLEARANCE = 0.0001f;      // feet below head + this counts as underneath
constexpr float LYING_HEIGHT_FACTOR = 0.25f;   // a downed living enemy's top, as a share of height
constexpr float STEP_TOLERANCE = 0.001f;       // a move may rise less than this; also the step-up threshold
constexpr float GRAVITY = 40.0f;               // units/s^2 taken off verticalSpeed in the air


// Highest ground or actor top under (x, y) that self could stand on.
float SupportAt(const Actor* self, float x, float y);
// Called with every answer of SupportAt and SupportUnder when set; for the test that the actor
// grid changes no answer. Null in the game.
using SupportObserver = void (*)(const Actor* self, float x, float y, float support);
extern SupportObserver supportObserver;
// Highest support under the square of half-side r centred on (x, y).
float SupportUnder(const Actor* self, float x, float y, float r);
// Moves by (dx, dy) when the support there is less than STEP_TOLERANCE above the feet.
bool TryMove(Actor* self, float dx, float dy);
// The whole step, else its x part alone, else its y part alone.
bool SlideMove(Actor* self, float dx, float dy);
void ClampToCamera(Actor* self);
void StepUp(Actor* self);
// Not for the airborne states: falls toward the support or slides off another actor.
void FallOrSlide(Actor* self);
// One frame of flight; true when the actor has landed (the caller changes the state).
bool UpdateAirborne(Actor* self);
// Calls HitActor for every other living actor whose body overlaps the cube of
// half-side r centred on (x, y, z), in slot order; true when any was hit.
// *landed, when given, tells whether any of those blows told.
bool HitBox(Actor* attacker, float x, float y, float z, float r, int32_t damage, bool* landed = nullptr);
