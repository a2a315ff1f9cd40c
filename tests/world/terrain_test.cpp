// Ground height queries and the window and order in which terrain is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "world/terrain_draw.h"
#include "world/terrain_query.h"

namespace {

// A width x length grid whose cell (r, c) stands at 10 r + c.
struct NumberedGrid {
  // map.cells points into this vector, so a copy of the fixture would still refer to the
  // original's cells. Rows run to width and columns to length: in a 3 x 4 grid, cell (2, 3) sits
  // at index 2 * 4 + 3 = 11 and stands at 23.
  std::vector<StageCell> cells;
  StageMap map;
  NumberedGrid(int width, int length) : cells(static_cast<size_t>(width) * length), map{width, length, nullptr} {
    for (int r = 0; r < width; ++r)
      for (int c = 0; c < length; ++c) cells[r * length + c] = {static_cast<float>(10 * r + c), nullptr};
    map.cells = cells.data();
  }
};

TEST(TerrainQuery, GroundHeightOnAThreeByFourStage) {
  NumberedGrid grid(3, 4);
  struct Case {
    float x, y, height;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // x picks the column and y the row: (3.99, 2.99) truncates to column 3, row 2, so 23. No cell
  // comes near the 100 expected outside. The huge, infinite and NaN inputs need a range check on
  // the float itself, since converting them to int is undefined, and NaN fails every ordered
  // comparison.
  const Case cases[] = {
      {3.99f, 2.99f, 23},  {0.0f, 0.0f, 0},   {2.0f, 0.5f, 2},     // a border belongs to the larger index
      {1.0f, 2.0f, 21},    {4.0f, 1.0f, 100}, {1.0f, 3.0f, 100},   // just past the last column, row
      {-0.5f, 1.0f, 100},  {1.0f, -0.01f, 100},                   // negative before truncation
      {1e30f, 1.0f, 100},  {inf, 1.0f, 100}, {std::nanf(""), 1.0f, 100}, {1.0f, -inf, 100},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(GroundHeight(&grid.map, c.x, c.y), c.height) << c.x << ", " << c.y;
}

TEST(TerrainQuery, FootprintTakesTheHighestCorner) {
  NumberedGrid grid(3, 4);
  struct Case {
    float x, y, r, height;
  };
  // The corners lie at x ± r and y ± r. From 1.9 with r 0.3 the footprint reaches 2.2, so column 2
  // joins in and 12 beats 11. One corner outside lifts the whole answer to 100. With r 0.5 the
  // corner at 3.5 lands exactly on 4.0, outside, while 0.49 stops at 3.99.
  const Case cases[] = {
      {1.5f, 1.5f, 0.3f, 11},    // one cell
      {1.9f, 1.5f, 0.3f, 12},    // reaches column 2
      {1.5f, 1.9f, 0.3f, 21},    // reaches row 2
      {0.2f, 0.5f, 0.3f, 100},   // a corner at x -0.1
      {3.5f, 2.5f, 0.5f, 100},   // a corner on the far border is outside
      {3.5f, 2.5f, 0.49f, 23},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(FootprintGround(&grid.map, c.x, c.y, c.r), c.height) << c.x << ", " << c.y << " r " << c.r;
}

TEST(TerrainQuery, WithoutAGridEverythingIsOutside) {
  // The two maps fail in different ways: this one has negative sizes and no cells, the next has a
  // valid cell pointer but zero sizes. A null check alone would let the second through.
  StageMap noGrid{-1, -1, nullptr};
  StageMap emptyGrid{0, 0, nullptr};
  StageCell none[1];
  emptyGrid.cells = none;
  for (const StageMap* map : {&noGrid, &emptyGrid}) {
    EXPECT_FLOAT_EQ(GroundHeight(map, 0.5f, 0.5f), OUTSIDE_HEIGHT);
    EXPECT_FLOAT_EQ(FootprintGround(map, 0.5f, 0.5f, 0.3f), OUTSIDE_HEIGHT);
  }
}

TEST(TerrainWindow, ClipsToTheGrid) {
  // The window is worked out from the sizes alone, so the map needs no cells.
  StageMap map{40, 60, nullptr};
  struct Case {
    float x, y;
    int firstRow, endRow, firstColumn, endColumn;
  };
  // The expectations fit a window from 15 rows before the camera's cell to 7 past it, and from 13
  // columns before to 9 past, ends exclusive. Camera (30.5, 20.9) is in column 30, row 20, giving
  // rows 5 to 27 and columns 17 to 39. At (52, 34) the ends 41 and 61 are cut to 40 and 60.
  const Case cases[] = {
      {8.7f, 12.2f, 0, 19, 0, 17},
      {52.0f, 34.0f, 19, 40, 39, 60},
      {30.5f, 20.9f, 5, 27, 17, 39},   // the full 22 x 22 inside the map
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    TerrainWindow window = ComputeTerrainWindow(&map, c.x, c.y);
    EXPECT_EQ(window.firstRow, c.firstRow);
    EXPECT_EQ(window.endRow, c.endRow);
    EXPECT_EQ(window.firstColumn, c.firstColumn);
    EXPECT_EQ(window.endColumn, c.endColumn);
  }
}

// Keeps the visit order, so the result shows how one row is walked.
std::vector<int> RowColumns(const TerrainCellRef* cells, int count, int row) {
  std::vector<int> columns;
  for (int i = 0; i < count; ++i)
    if (cells[i].row == row) columns.push_back(cells[i].column);
  return columns;
}

TEST(TerrainWindow, RowsFarFirstAndColumnsInwardFromBothEdges) {
  StageMap map{40, 60, nullptr};
  // TerrainVisitOrder is given no capacity, so the array must hold the largest window.
  TerrainCellRef cells[TERRAIN_WINDOW_MAX_CELLS];

  int count = TerrainVisitOrder(ComputeTerrainWindow(&map, 8.7f, 12.2f), cells);
  ASSERT_EQ(count, 19 * 17);
  for (int i = 1; i < count; ++i) ASSERT_LE(cells[i - 1].row, cells[i].row) << "rows go far to near";
  // The camera is in column 8 of a window over columns 0 to 16: the left side runs up to 7, then
  // the right side runs down from 16, and the camera's own column comes last.
  const std::vector<int> firstRow = {0, 1, 2, 3, 4, 5, 6, 7, 16, 15, 14, 13, 12, 11, 10, 9, 8};
  EXPECT_EQ(RowColumns(cells, count, 0), firstRow);
  EXPECT_EQ(RowColumns(cells, count, 18), firstRow);

  count = TerrainVisitOrder(ComputeTerrainWindow(&map, 52.0f, 34.0f), cells);
  ASSERT_EQ(count, 21 * 21);
  EXPECT_EQ(cells[0].row, 19);
  EXPECT_EQ(cells[count - 1].row, 39);
  // Camera column 52 splits this window of columns 39 to 59: 39 up to 51, then 59 down to 52.
  std::vector<int> expected;
  for (int c = 39; c < 52; ++c) expected.push_back(c);
  for (int c = 59; c >= 52; --c) expected.push_back(c);
  EXPECT_EQ(RowColumns(cells, count, 25), expected);
}

TEST(TerrainWindow, CameraOutsideTheGridStaysInside) {
  // This grid is smaller than the window, so every camera position gets clipped. At x -5 the
  // camera's column lies left of the grid, and at 20 and 30 the whole window lies to its right.
  StageMap map{4, 6, nullptr};
  TerrainCellRef cells[TERRAIN_WINDOW_MAX_CELLS];
  for (float x : {-5.0f, 0.0f, 3.0f, 20.0f, 30.0f}) {
    int count = TerrainVisitOrder(ComputeTerrainWindow(&map, x, 2.0f), cells);
    std::vector<int> seen(24, 0);
    for (int i = 0; i < count; ++i) {
      // These must be assertions that stop the test, because the cell indexes seen just below.
      ASSERT_GE(cells[i].column, 0);
      ASSERT_LT(cells[i].column, 6);
      ASSERT_GE(cells[i].row, 0);
      ASSERT_LT(cells[i].row, 4);
      ++seen[cells[i].row * 6 + cells[i].column];
    }
    // A cell may be left out, but none may be visited twice.
    for (int n : seen) EXPECT_LE(n, 1) << "camera x " << x;
  }
}

}  // namespace
