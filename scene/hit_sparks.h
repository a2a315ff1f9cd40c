// Where blows have just landed, for the spark drawn there. Only the eye reads
// this table: play never looks at it, and it is kept apart from the roster so
// that nothing about it counts as game state.
#pragma once

constexpr int HIT_SPARK_COUNT = 16;          // more blows at once than ever land in a frame

// A light blow (a flinch) gets a small, quick spark and a short flash of the
// victim; a knock-down a big spark that lingers and a longer flash. In frames
// at 60 a second: light 5 of spark and 6 of flash, heavy 12 and 9.
constexpr float LIGHT_SPARK_SECONDS = 0.07f;
constexpr float HEAVY_SPARK_SECONDS = 0.2f;
constexpr float HIT_SPARK_SECONDS = HEAVY_SPARK_SECONDS;   // the longest any spark shows
constexpr float LIGHT_SPARK_SIZE = 0.55f;     // of the heavy spark's size at scale 1
constexpr float LIGHT_FLASH_SECONDS = 0.085f;
constexpr float HEAVY_FLASH_SECONDS = 0.15f;
constexpr float KNOCKDOWN_SPARK_SCALE = 1.8f;

struct HitSpark {
  float x = 0.0f, y = 0.0f, z = 0.0f;   // game coordinates where the blow met the body
  float age = HIT_SPARK_SECONDS;         // seconds shown so far
  unsigned turn = 0;                     // sets the spread of its rays, so sparks differ
  float scale = 1.0f;                    // a knock-down's spark is bigger
  int victim = -1;                       // roster slot of the body struck; -1 none
};

extern HitSpark hitSparks[HIT_SPARK_COUNT];

// A blow that landed: the spark takes the slot of the oldest one. A scale of
// KNOCKDOWN_SPARK_SCALE or more is a heavy blow's.
void RecordHitSpark(float x, float y, float z, float scale = 1.0f, int victim = -1);
// Called once per drawn frame of play, after drawing, whatever the detail (the
// flash shows without high detail too): sparks grow older by the frame time.
void AgeHitSparks(float seconds);
void ClearHitSparks();
bool HitSparkHeavy(const HitSpark& spark);
// How long this spark shows: a light blow's briefly, a heavy one's longer.
float HitSparkSeconds(const HitSpark& spark);
bool HitSparkShows(const HitSpark& spark);
// How strongly the actor in this slot flashes now, 1 at the blow to 0 when
// over; the youngest blow that struck it counts.
float HitFlashLevel(int slot);
