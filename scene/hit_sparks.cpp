#include "scene/hit_sparks.h"

#include "sim/step.h"

HitSpark hitSparks[HIT_SPARK_COUNT];

namespace {
unsigned sparksRecorded = 0;   // also the turn of the next spark: no draw of the game's random numbers
}

void RecordHitSpark(float x, float y, float z, float scale) {
  if (rerunningSteps) return;   // shown when the step first ran
  HitSpark* oldest = &hitSparks[0];
  for (HitSpark& spark : hitSparks)
    if (spark.age > oldest->age) oldest = &spark;
  *oldest = HitSpark{x, y, z, 0.0f, sparksRecorded++, scale};
}

void AgeHitSparks(float seconds) {
  for (HitSpark& spark : hitSparks)
    if (HitSparkShows(spark)) spark.age += seconds;
}

void ClearHitSparks() {
  for (HitSpark& spark : hitSparks) spark = HitSpark{};
  sparksRecorded = 0;
}

bool HitSparkShows(const HitSpark& spark) { return spark.age < HIT_SPARK_SECONDS; }
