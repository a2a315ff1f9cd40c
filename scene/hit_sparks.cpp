/*
 * Keeps a fixed pool of sparks: recording overwrites a slot, ageing runs it out, and visibility
 * and flash strength are worked out from age and scale.
 */
#include "scene/hit_sparks.h"

#include <algorithm>

HitSpark hitSparks[HIT_SPARK_COUNT];

namespace {
unsigned sparksRecorded = 0;   // also the turn of the next spark: no draw of the game's random numbers
}

void RecordHitSpark(float x, float y, float z, float scale, int victim) {
  HitSpark* oldest = &hitSparks[0];
  // The comparison is strict, so among equally old sparks the lowest slot is reused.
  for (HitSpark& spark : hitSparks)
    if (spark.age > oldest->age) oldest = &spark;
  *oldest = HitSpark{x, y, z, 0.0f, sparksRecorded++, scale, victim};
}

void AgeHitSparks(float seconds) {
  for (HitSpark& spark : hitSparks)
    if (spark.age < HIT_SPARK_SECONDS) spark.age += seconds;
}

void ClearHitSparks() {
  for (HitSpark& spark : hitSparks) spark = HitSpark{};
  // Turns count from 0 again, so the same blows repeat the same turns.
  sparksRecorded = 0;
}

bool HitSparkHeavy(const HitSpark& spark) { return spark.scale >= KNOCKDOWN_SPARK_SCALE; }

float HitSparkSeconds(const HitSpark& spark) {
  return HitSparkHeavy(spark) ? HEAVY_SPARK_SECONDS : LIGHT_SPARK_SECONDS;
}

bool HitSparkShows(const HitSpark& spark) { return spark.age < HitSparkSeconds(spark); }

float HitFlashLevel(int slot) {
  if (slot < 0) return 0.0f;
  float level = 0.0f;
  for (const HitSpark& spark : hitSparks) {
    if (spark.victim != slot) continue;
    // The flash fades linearly, giving 0.5 halfway through; overlapping sparks do not add up, the
    // strongest counts.
    const float seconds = HitSparkHeavy(spark) ? HEAVY_FLASH_SECONDS : LIGHT_FLASH_SECONDS;
    if (spark.age < seconds) level = std::max(level, 1.0f - spark.age / seconds);
  }
  return level;
}
