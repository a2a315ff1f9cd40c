// Ground height questions about the loaded stage's cells.
#pragma once

#include "world/stage.h"

// Height reported outside the grid: the map edge acts as a wall.
constexpr float OUTSIDE_HEIGHT = 100.0f;

// Height of the cell under (x, y); OUTSIDE_HEIGHT off the grid or without one.
float GroundHeight(const StageMap* map, float x, float y);
// Highest ground under the four corners of the square of half-side r around (x, y).
float FootprintGround(const StageMap* map, float x, float y, float r);
