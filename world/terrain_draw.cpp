/*
 * Draws the terrain pieces of one kind around the camera. DrawTerrain computes the window of cells
 * near the camera, lists them in drawing order and passes each to DrawCell, which draws the
 * matching pieces of the area anchored there. An area therefore shows only while its anchor cell
 * is inside the window.
 */
#include "world/terrain_draw.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>

#include "assets/model_draw.h"
#include "assets/view_cull.h"
#include "scene/camera.h"
#include "settings/settings.h"

TerrainWindow ComputeTerrainWindow(const StageMap* map, float lookX, float lookY) {
  int cx = static_cast<int>(lookX);
  int cy = static_cast<int>(lookY);
  TerrainWindow window;
  window.firstRow = std::max(cy - TERRAIN_ROWS_BEHIND, 0);
  window.endRow = std::min(cy + TERRAIN_ROWS_AHEAD, static_cast<int>(map->width));
  window.firstColumn = std::max(cx - TERRAIN_COLUMNS_LEFT, 0);
  window.endColumn = std::min(cx + TERRAIN_COLUMNS_RIGHT, static_cast<int>(map->length));
  window.cameraColumn = cx;
  return window;
}

// Columns run from both edges in towards the camera: with columns 3 to 9 and the camera at 6 the
// order is 3, 4, 5, 9, 8, 7, 6. Blended pieces write no depth, so their look depends on this
// order.
int TerrainVisitOrder(const TerrainWindow& window, TerrainCellRef cells[TERRAIN_WINDOW_MAX_CELLS]) {
  int count = 0;
  // The halves meet at the camera's column, but neither leaves the window.
  int leftEnd = std::clamp(window.cameraColumn, window.firstColumn, std::max(window.endColumn, window.firstColumn));
  for (int row = window.firstRow; row < window.endRow; ++row) {
    for (int column = window.firstColumn; column < leftEnd; ++column) cells[count++] = {row, column};
    for (int column = window.endColumn - 1; column >= leftEnd; --column) cells[count++] = {row, column};
  }
  return count;
}

namespace {

// ComposeHeights added the area's first height to the base: base 2 and first height 0.5 store 2.5,
// and lift recovers 2. Later anchors write only from their own cell onward, so they never change
// this one.
void DrawCell(const StageMap* map, int row, int column, int kind) {
  const StageCell& cell = map->cells[static_cast<int64_t>(row) * map->length + column];
  const Area* area = cell.area;
  if (!area) return;
  // The anchor's base level: the area's own first height is part of the cell's height.
  float lift = cell.height - area->heights[0];
  for (int slot = 0; slot < AREA_PIECES; ++slot) {
    if (!area->pieceModels[slot] || area->pieceKinds[slot] != kind) continue;
    if (viewCull.active) {
      // Must stay the same translation as the glTranslatef below, or culling tests a place where
      // the piece is not drawn.
      float toWorld[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, static_cast<float>(column), lift, static_cast<float>(row), 1};
      if (ModelOutsideView(area->pieceModels[slot], toWorld)) continue;
    }
    glPushMatrix();
    glTranslatef(static_cast<float>(column), lift, static_cast<float>(row));
    DrawModelFrame(area->pieceModels[slot], area->pieceTextures[slot], 0, 0);
    glPopMatrix();
  }
}

}  // namespace

void DrawTerrain(const StageMap* map, int kind) {
  if (!map || !map->cells) return;
  // Translucent and grass pieces exist only in the detailed view.
  if (kind != PIECE_SOLID && !settings.highdetails) return;
  TerrainWindow window = ComputeTerrainWindow(map, cameraX, cameraY);
  TerrainCellRef order[TERRAIN_WINDOW_MAX_CELLS];
  int count = TerrainVisitOrder(window, order);

  bool blended = kind != PIECE_SOLID;
  if (blended) {
    glDepthMask(GL_FALSE);
    const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
  }
  glPushMatrix();
  for (int i = 0; i < count; ++i) DrawCell(map, order[i].row, order[i].column, kind);
  glPopMatrix();
  // glDepthMask also governs glClear, so a mask left off would stop the next depth clear.
  if (blended) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
}
