// The stage map: a grid of terrain cells with anchored areas, the heroes'
// start cells and the enemies that wait on the stage.
#pragma once

#include <cstdint>
#include <string>

#include "world/area.h"

constexpr int MAX_AREAS = 128;
constexpr int64_t STAGE_MAX_CELLS = int64_t{1} << 24;   // width * length; larger grids are refused
// Cell heights the areas of one map may write altogether (each anchor writes
// its whole area): twice the largest grid, a fraction of a second of work.
constexpr int64_t STAGE_MAX_HEIGHT_WRITES = 2 * STAGE_MAX_CELLS;
constexpr int FIELD_NAME_MAX = 31;                       // characters of a field's area name
constexpr char NO_AREA_NAME[] = "<NOTHING>";

struct StageCell {
  float height;   // ground height on this cell
  Area* area;     // the area anchored here, or null; owned by the area table
};

// Created by LoadStage, destroyed by FreeStage.
struct StageMap {
  int32_t width;      // rows (extent along y); -1 until the file gives it
  int32_t length;     // cells per row (extent along x); -1 until the file gives it
  StageCell* cells;   // width * length, row r column c at r * length + c; null until "fields"
};

// From LoadStage to FreeStage: the loaded stage and every area it owns.
extern StageMap* stage;
extern Area* areas[MAX_AREAS];   // filled from entry 0; null = empty
// Why the last load refused its map, when there is more to say than that it
// could not be read; empty otherwise.
extern std::string stageLoadProblem;

// Reads the map at path into *map (which it creates first, freeing any
// previous stage) and places the heroes and enemies in the roster. After a
// false the caller still runs FreeStage to release what was made.
bool LoadStage(const char* path, StageMap** map);
// Frees the grid, the map and every area of the area table; nothing for null.
void FreeStage(StageMap** map);

// LoadStage with the areas read as text only (no models or textures), so
// that maps can be checked without a GL context.
bool LoadStageLayout(const char* path, StageMap** map);
