// The stage map: a grid of terrain cells with anchored areas, the heroes'
// start cells and the enemies that wait on the stage.
#pragma once

#include <cstdint>
#include <string>

#include "actors/actor.h"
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

constexpr int MAX_STAGE_ENEMIES = ACTOR_COUNT - FIRST_ENEMY_SLOT;

// An enemy as the map places it (SetUpEnemy's values).
struct StageEnemy {
  int32_t kind, variant, column, row, life, damage;
};

// Created by ReadStageMap or LoadStage, destroyed by FreeStage.
struct StageMap {
  int32_t width;      // rows (extent along y); -1 until the file gives it
  int32_t length;     // cells per row (extent along x); -1 until the file gives it
  StageCell* cells;   // width * length, row r column c at r * length + c; null until "fields"
  // Who starts where: the heroes' start points and the enemies in the
  // order given, put into a game's roster by PlaceStageActors.
  float heroX[2] = {0.5f, 0.5f};
  float heroY[2] = {0.5f, 1.5f};
  int32_t enemyCount = 0;
  StageEnemy enemies[MAX_STAGE_ENEMIES] = {};
};

// From LoadStage to FreeStage: the loaded stage and every area it owns.
extern StageMap* stage;
extern Area* areas[MAX_AREAS];   // filled from entry 0; null = empty
// Why the last load refused its map, when there is more to say than that it
// could not be read; empty otherwise.
extern std::string stageLoadProblem;

// Reads the map at path into *map (which it creates first, freeing any
// previous stage), the roster left alone. After a false the caller still runs
// FreeStage to release what was made. withPieces false reads the areas as
// text only (no models or textures), without a GL context.
bool ReadStageMap(const char* path, StageMap** map, bool withPieces);
// The map's heroes and enemies into the roster: the heroes standing at their
// start points, every enemy slot emptied and then filled in order, and each
// placed on the ground beneath it.
void PlaceStageActors(const StageMap& map);
// ReadStageMap, then PlaceStageActors when it read.
bool LoadStage(const char* path, StageMap** map);
// Frees the grid, the map and every area of the area table; nothing for null.
void FreeStage(StageMap** map);

// LoadStage with the areas read as text only (no models or textures), so
// that maps can be checked without a GL context.
bool LoadStageLayout(const char* path, StageMap** map);
