// Where blows have just landed, for the spark drawn there. Only the eye reads
// this table: play never looks at it, and it is kept apart from the roster so
// that nothing about it counts as game state.
#pragma once

constexpr int HIT_SPARK_COUNT = 16;          // more blows at once than ever land in a frame
constexpr float HIT_SPARK_SECONDS = 0.12f;   // how long a spark shows

struct HitSpark {
  float x = 0.0f, y = 0.0f, z = 0.0f;   // game coordinates where the blow met the body
  float age = HIT_SPARK_SECONDS;         // seconds shown so far; gone at HIT_SPARK_SECONDS
  unsigned turn = 0;                     // sets the spread of its rays, so sparks differ
  float scale = 1.0f;                    // a knock-down's spark is bigger
};

constexpr float KNOCKDOWN_SPARK_SCALE = 1.8f;

extern HitSpark hitSparks[HIT_SPARK_COUNT];

// A blow that landed: the spark takes the slot of the oldest one.
void RecordHitSpark(float x, float y, float z, float scale = 1.0f);
// Called once per drawn frame, after drawing: sparks grow older by the frame time.
void AgeHitSparks(float seconds);
void ClearHitSparks();
bool HitSparkShows(const HitSpark& spark);
