#include "actors/actor_grid.h"

#include <algorithm>
#include <cmath>

bool actorGridEnabled = true;

namespace {

constexpr int ACTOR_SET_WORDS = (ACTOR_COUNT + 63) / 64;

// A set of slots: bit i % 64 of word i / 64 is slot i.
struct ActorSet {
  uint64_t words[ACTOR_SET_WORDS];
};

struct Grid {
  bool on = false;
  float originX = 0, originY = 0;
  float cellSize = ACTOR_GRID_MIN_CELL;
  float reach = 0;   // largest radius plus the margin, plus the pad
  int columns = 1, rows = 1;
  ActorSet cells[ACTOR_GRID_MAX_COLUMNS * ACTOR_GRID_MAX_ROWS];
  int binOf[ACTOR_COUNT];    // 1 + the cell holding each slot; 0 for none
  float margin = 0;
  // Each slot's position and own reach (radius, margin, pad) as last binned,
  // side by side: a crowd fills the cells round a point, and reading these
  // rules most of it out without touching the actors' large records.
  float atX[ACTOR_COUNT], atY[ACTOR_COUNT], reachOf[ACTOR_COUNT];
};

Grid grid;

bool Near(float v) { return std::fabs(v) <= ACTOR_GRID_MAX_COORDINATE; }

// Monotonic in v, so a range of positions maps to a range of cells; values
// outside the grid (or not numbers) share its edge cells.
int CellIndex(float v, float origin, int count) {
  const float at = std::floor((v - origin) / grid.cellSize);
  if (!(at >= 0.0f)) return 0;
  if (!(at < static_cast<float>(count - 1))) return count - 1;
  return static_cast<int>(at);
}

int CellFor(float x, float y) {
  return CellIndex(x, grid.originX, grid.columns) * grid.rows + CellIndex(y, grid.originY, grid.rows);
}

// cell -1 takes the slot out of the grid.
void Bin(int slot, int cell) {
  const int old = grid.binOf[slot] - 1;
  if (old == cell) return;
  if (old >= 0) grid.cells[old].words[slot / 64] &= ~(uint64_t{1} << (slot % 64));
  if (cell >= 0) grid.cells[cell].words[slot / 64] |= uint64_t{1} << (slot % 64);
  grid.binOf[slot] = cell + 1;
}

struct SlotList {
  uint8_t slots[ACTOR_COUNT];
  SlotList() {
    for (int slot = 0; slot < ACTOR_COUNT; ++slot) slots[slot] = static_cast<uint8_t>(slot);
  }
};

const SlotList EVERY_SLOT;

}  // namespace

void ClearActorGrid() {
  for (int slot = 0; slot < ACTOR_COUNT; ++slot) Bin(slot, -1);
  grid.on = false;
}

bool ActorGridOn() { return grid.on; }

void BuildActorGrid(float margin) {
  ClearActorGrid();
  float largest = 0.0f;
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool any = false;
  for (const Actor& a : actors) {
    // Every slot's radius, active or not: a reach taken too large only costs candidates.
    if (!(a.radius <= ACTOR_GRID_MAX_COORDINATE)) return;   // a footprint no grid can bound
    largest = std::max(largest, a.radius);
    if (!a.active || !Near(a.x) || !Near(a.y)) continue;
    if (!any) {
      minX = maxX = a.x;
      minY = maxY = a.y;
      any = true;
    }
    minX = std::min(minX, a.x);
    maxX = std::max(maxX, a.x);
    minY = std::min(minY, a.y);
    maxY = std::max(maxY, a.y);
  }
  if (!(margin >= 0.0f && margin <= ACTOR_GRID_MAX_COORDINATE)) return;
  grid.margin = margin;
  grid.reach = largest + margin + ACTOR_GRID_PAD;
  // Two reaches a cell: a footprint's window then reads 2 x 2 to 3 x 3 cells.
  // Of one, two and three reaches, two was the fastest with the roster
  // crowded round the hero: smaller cells cost more cells read than the
  // candidates they rule out.
  grid.cellSize = std::max(ACTOR_GRID_MIN_CELL, 2.0f * grid.reach);
  grid.originX = minX - grid.cellSize;
  grid.originY = minY - grid.cellSize;
  const auto span = [](float low, float high) {
    return static_cast<int>(std::ceil((high - low) / grid.cellSize)) + 3;
  };
  grid.columns = std::min(ACTOR_GRID_MAX_COLUMNS, span(minX, maxX));
  grid.rows = std::min(ACTOR_GRID_MAX_ROWS, span(minY, maxY));
  grid.on = true;
  for (const Actor& a : actors) ActorGridMoved(&a);
}

void ActorGridMoved(const Actor* actor) {
  if (!grid.on) return;
  // An inactive slot is never a candidate: every query skips it.
  const int slot = static_cast<int>(actor - actors);
  Bin(slot, actor->active ? CellFor(actor->x, actor->y) : -1);
  grid.atX[slot] = actor->x;
  grid.atY[slot] = actor->y;
  grid.reachOf[slot] = actor->radius + grid.margin + ACTOR_GRID_PAD;
}

int ActorsNear(float x, float y, uint8_t* slots) { return ActorsNearSquare(x, y, 0.0f, slots); }

int ActorsNearSquare(float x, float y, float r, uint8_t* slots) {
  // Every edge of the square must be within the grid's coordinates, where the
  // pad still covers the rounding of the window's bounds.
  if (!grid.on || !Near(x - r) || !Near(x + r) || !Near(y - r) || !Near(y + r)) {
    std::copy(EVERY_SLOT.slots, EVERY_SLOT.slots + ACTOR_COUNT, slots);
    return ACTOR_COUNT;
  }
  const float reach = r + grid.reach;
  const int c0 = CellIndex(x - reach, grid.originX, grid.columns);
  const int c1 = CellIndex(x + reach, grid.originX, grid.columns);
  const int r0 = CellIndex(y - reach, grid.originY, grid.rows);
  const int r1 = CellIndex(y + reach, grid.originY, grid.rows);
  ActorSet near{};
  for (int c = c0; c <= c1; ++c) {
    for (int row = r0; row <= r1; ++row) {
      const ActorSet& cell = grid.cells[c * grid.rows + row];
      for (int w = 0; w < ACTOR_SET_WORDS; ++w) near.words[w] |= cell.words[w];
    }
  }
  // Bits in rising order: the list comes out in slot order. A slot whose own
  // reach misses the square is left out (a position that is not a number
  // misses too, as it does every per-pair test).
  int count = 0;
  for (int w = 0; w < ACTOR_SET_WORDS; ++w) {
    for (uint64_t bits = near.words[w]; bits != 0; bits &= bits - 1) {
      const int slot = w * 64 + __builtin_ctzll(bits);
      const float within = r + grid.reachOf[slot];
      if (std::fabs(x - grid.atX[slot]) <= within && std::fabs(y - grid.atY[slot]) <= within)
        slots[count++] = static_cast<uint8_t>(slot);
    }
  }
  return count;
}
