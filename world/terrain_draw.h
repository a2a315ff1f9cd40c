// Drawing the terrain pieces around the camera, one piece kind per call.
#pragma once

#include "world/stage.h"

constexpr int TERRAIN_ROWS_BEHIND = 15;   // rows drawn toward the far side of the view
constexpr int TERRAIN_ROWS_AHEAD = 7;     // exclusive bound in front of the look-at row
constexpr int TERRAIN_COLUMNS_LEFT = 13;
constexpr int TERRAIN_COLUMNS_RIGHT = 9;  // exclusive bound
constexpr int TERRAIN_WINDOW_MAX_CELLS =
    (TERRAIN_ROWS_BEHIND + TERRAIN_ROWS_AHEAD) * (TERRAIN_COLUMNS_LEFT + TERRAIN_COLUMNS_RIGHT);

// The cells drawn for a camera look-at point: rows [firstRow, endRow),
// columns [firstColumn, endColumn), clipped to the grid.
struct TerrainWindow {
  int firstRow, endRow;
  int firstColumn, endColumn;
  int cameraColumn;   // the look-at point's column; the two halves of a row meet here
};

struct TerrainCellRef {
  int row, column;
};

TerrainWindow ComputeTerrainWindow(const StageMap* map, float lookX, float lookY);
// The cells of the window in drawing order: far rows first, and within a row
// from both edges in toward the camera's column. Returns the count written.
int TerrainVisitOrder(const TerrainWindow& window, TerrainCellRef cells[TERRAIN_WINDOW_MAX_CELLS]);

// Draws the pieces of the given PieceKind around (cameraX, cameraY). The
// blended kinds are drawn (blended) only with highdetails on. Needs the GL context and
// the camera's model-view matrix; leaves the matrix as it found it.
void DrawTerrain(const StageMap* map, int kind);
