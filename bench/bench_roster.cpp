/*
 * Puts a benchmark in its data folder and crowds the loaded stage with enemies. Filling first
 * collects the usable cells in a range set by the first hero's position, then deals them out over
 * the free slots of the shared actor array. The stage and that hero must therefore be in place
 * beforehand.
 */
#include "bench_roster.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "actors/actor.h"
#include "world/stage.h"
#include "world/terrain_query.h"

bool EnterDataFolder() {
  const char* data = std::getenv("DUNMARROW_BIN_DIR");
  if (data && *data) return chdir(data) == 0;
  char self[PATH_MAX];
  // readlink writes no closing zero, so one byte is held back for it.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = '\0';
  char* slash = std::strrchr(self, '/');
  if (!slash) return false;
  *slash = '\0';
  return chdir(self) == 0;
}

namespace {

struct Spot {
  float x, y;   // cell centre
};

// Cells an enemy can stand on: above the water and flat under the widest footprint.
std::vector<Spot> DrySpots(float minX, float maxX, float minY, float maxY) {
  std::vector<Spot> spots;
  for (int column = 1; column < stage->length - 1; ++column) {
    for (int row = 1; row < stage->width - 1; ++row) {
      const float x = column + 0.5f, y = row + 0.5f;
      if (x < minX || x > maxX || y < minY || y > maxY) continue;
      const float ground = GroundHeight(stage, x, y);
      if (ground > 4.6f && ground < 20.0f && FootprintGround(stage, x, y, 0.42f) == ground) spots.push_back({x, y});
    }
  }
  return spots;
}

}  // namespace

int FillRoster(RosterSpread spread) {
  // Slots from the first inactive one on are filled without another check, so enemies already
  // placed must sit before it without gaps.
  int slot = FIRST_ENEMY_SLOT;
  while (slot < ACTOR_COUNT && actors[slot].active) ++slot;
  const Actor& hero = actors[0];
  const std::vector<Spot> spots = spread == ROSTER_ALONG_STAGE
                                      ? DrySpots(hero.x + 4.0f, 1e9f, 0.0f, 1e9f)
                                      : DrySpots(hero.x + 1.5f, hero.x + 16.0f, hero.y - 4.0f, hero.y + 4.0f);
  const int free = ACTOR_COUNT - slot;
  // With 10 spots and 4 free slots, k takes spots 0, 2, 5 and 7; without spots no slot is touched.
  for (int k = 0; k < free && !spots.empty(); ++k) {
    // Evenly through the spots; with fewer spots than enemies some share a cell.
    const Spot& spot = spots[static_cast<size_t>(k) * spots.size() / static_cast<size_t>(free)];
    const int kind = KIND_RAIDER1 + k % 3;
    SetUpEnemy(slot, kind, k % 4, static_cast<int>(spot.x), static_cast<int>(spot.y), 60, 8);
    Actor& enemy = actors[slot];
    // The height depends on the position and radius the actor holds after SetUpEnemy, so it is set
    // last.
    enemy.z = FootprintGround(stage, enemy.x, enemy.y, enemy.radius);
    enemy.previousZ = enemy.z;
    ++slot;
  }
  int count = 0;
  for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i) count += actors[i].active ? 1 : 0;
  return count;
}

void EmptyRoster() {
  for (Actor& actor : actors) actor.active = false;
}
