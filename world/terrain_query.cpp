#include "world/terrain_query.h"

#include <algorithm>
#include <cstdint>

float GroundHeight(const StageMap* map, float x, float y) {
  if (!map || !map->cells) return OUTSIDE_HEIGHT;
  // Negative before truncating, so -0.5 is outside; comparing with the size
  // before truncating also keeps huge or NaN coordinates from the cast.
  if (!(x >= 0.0f) || !(y >= 0.0f)) return OUTSIDE_HEIGHT;
  if (x >= static_cast<float>(map->length) || y >= static_cast<float>(map->width)) return OUTSIDE_HEIGHT;
  int32_t column = static_cast<int32_t>(x);
  int32_t row = static_cast<int32_t>(y);
  // Float rounding of a size above 2^24 could let x land on length itself.
  if (column >= map->length || row >= map->width) return OUTSIDE_HEIGHT;
  return map->cells[static_cast<int64_t>(row) * map->length + column].height;
}

float FootprintGround(const StageMap* map, float x, float y, float r) {
  float highest = GroundHeight(map, x + r, y - r);
  highest = std::max(highest, GroundHeight(map, x + r, y + r));
  highest = std::max(highest, GroundHeight(map, x - r, y + r));
  highest = std::max(highest, GroundHeight(map, x - r, y - r));
  return highest;
}
