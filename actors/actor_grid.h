// Which actors are near a point: a uniform grid of the roster, rebuilt once a
// frame, so the support query looks at a handful of slots instead of all 200.
// It only proposes candidates, in slot order; the query's own per-pair test
// decides, so its answers are the plain scan's answers.
#pragma once

#include <cstdint>

#include "actors/actor.h"

constexpr int ACTOR_GRID_MAX_COLUMNS = 256;    // along x; a longer roster shares the end cells
constexpr int ACTOR_GRID_MAX_ROWS = 64;        // along y
constexpr float ACTOR_GRID_MIN_CELL = 0.5f;    // map cells; a cell is two reaches wide
constexpr float ACTOR_GRID_PAD = 0.0625f;      // beyond every reach, for the rounding of the per-pair test
constexpr float ACTOR_GRID_MAX_COORDINATE = 100000.0f;   // beyond it float steps are too coarse: plain scan
static_assert(ACTOR_COUNT <= 256, "slots are listed as bytes");

// Bins every slot by its x and y as they stand, and turns the grid on. The
// grid proposes every actor whose centre is within its own footprint radius
// plus `margin` of a point on both axes (the largest radius of the roster,
// taken now, sizes the cells).
void BuildActorGrid(float margin);
// Moves one actor to the bin of its present position (out of the grid when it
// is inactive); call it after anything moves or activates an actor while the
// grid is on.
void ActorGridMoved(const Actor* actor);
// Back to proposing every slot.
void ClearActorGrid();
bool ActorGridOn();

// Writes into slots every slot that may lie within the grid's reach of (x, y),
// in slot order, and returns how many: a superset of the actors that reach.
// Every slot while the grid is off. slots holds ACTOR_COUNT.
int ActorsNear(float x, float y, uint8_t* slots);
// The same for the square of half-side r centred on (x, y): every slot that
// may lie within r plus the grid's reach of it on both axes, each once.
int ActorsNearSquare(float x, float y, float r, uint8_t* slots);

// UpdateActors builds the grid on entry, re-bins each actor after its own
// update (only the actor being updated moves during it) and clears it on exit,
// so every other caller gets the plain scan. False keeps it off there too: the
// reference the grid must agree with, for the equivalence test and the benchmark.
extern bool actorGridEnabled;
