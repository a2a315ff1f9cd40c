// Sparks of landed blows: recorded where the blow met the body, only for blows
// that told, never for the potion's blast, shown for a short while, and kept
// out of play (no random draw, no change to the roster).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "actor_fixture.h"
#include "actors/behaviour.h"
#include "actors/movement.h"
#include "app/controls.h"
#include "scene/hit_sparks.h"
#include "sim/game_record.h"

namespace {

class HitSparkTest : public ActorTest {
 protected:
  void SetUp() override {
    ActorTest::SetUp();
    ClearHitSparks();
  }
  void TearDown() override {
    ClearHitSparks();
    ActorTest::TearDown();
  }
};

std::vector<const HitSpark*> Showing() {
  std::vector<const HitSpark*> showing;
  for (const HitSpark& spark : hitSparks)
    if (HitSparkShows(spark)) showing.push_back(&spark);
  return showing;
}

TEST_F(HitSparkTest, ABlowThatToldLeavesASparkWhereItMetTheBody) {
  struct Case {
    const char* name;
    int victimState;
    bool victimProtected, attackerProtected;
    bool sparks;
  } cases[] = {
      {"standing", STATE_STAND, false, false, true},
      {"already down", STATE_DOWN, false, false, false},
      {"victim protected", STATE_WALK, true, false, false},
      {"attacker protected", STATE_WALK, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearHitSparks();
    Actor* hero = PlaceHero(0, 20.5f, 5.5f);
    hero->invulnerable = c.attackerProtected;
    Actor* enemy = PlaceEnemy(2, KIND_RAIDER1, 21.5f, 5.5f, 50);
    enemy->state = c.victimState;
    enemy->invulnerable = c.victimProtected;
    // The blow's cube is centred short of the body and reaches into it from the left.
    const float blowX = 20.9f, blowY = 5.6f, blowZ = enemy->z + 1.2f;
    EXPECT_TRUE(HitBox(hero, blowX, blowY, blowZ, 0.45f, 14));
    PlayStepsEvents();
    const std::vector<const HitSpark*> showing = Showing();
    ASSERT_EQ(showing.size(), c.sparks ? 1u : 0u);
    if (!c.sparks) continue;
    EXPECT_FLOAT_EQ(showing[0]->x, enemy->x - enemy->radius) << "on the side the blow came from";
    EXPECT_FLOAT_EQ(showing[0]->y, blowY);
    EXPECT_FLOAT_EQ(showing[0]->z, blowZ);
    EXPECT_EQ(showing[0]->age, 0.0f);
  }
}

TEST_F(HitSparkTest, ThePotionsBlastStrikesWithoutSparks) {
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  hero->potions = 1;
  Actor* enemy = PlaceEnemy(2, KIND_RAIDER1, 22.5f, 5.5f, 100);
  controlState[CONTROL_POTION] = 1;
  UpdateActor(hero);
  controlState[CONTROL_POTION] = 2;
  for (int frame = 0; frame < 9; ++frame) UpdateActor(hero);   // the blast goes off at 0.4 s
  ASSERT_EQ(hero->state, STATE_BLAST);
  EXPECT_LT(enemy->life, 100);
  EXPECT_TRUE(Showing().empty());
}

TEST_F(HitSparkTest, SparksFadeAfterTheirTimeAndTheOldestMakesRoom) {
  RecordHitSpark(1.0f, 2.0f, 3.0f);
  AgeHitSparks(LIGHT_SPARK_SECONDS * 0.9f);
  EXPECT_EQ(Showing().size(), 1u);
  AgeHitSparks(LIGHT_SPARK_SECONDS * 0.2f);
  EXPECT_TRUE(Showing().empty());
  // A burst of blows beyond the table: the newest always shows.
  for (int i = 0; i < HIT_SPARK_COUNT + 3; ++i) {
    RecordHitSpark(static_cast<float>(i), 0.0f, 0.0f);
    AgeHitSparks(0.001f);
  }
  const std::vector<const HitSpark*> showing = Showing();
  ASSERT_EQ(showing.size(), static_cast<size_t>(HIT_SPARK_COUNT));
  float lowest = 1e9f;
  for (const HitSpark* spark : showing) lowest = std::min(lowest, spark->x);
  EXPECT_EQ(lowest, 3.0f) << "the three oldest gave way";
}

// A flinch and a knock-down: the victim, and only the victim, flashes; the
// heavy blow's spark and flash last longer than the light one's.
TEST_F(HitSparkTest, TheVictimFlashesAndAHeavyBlowLastsLonger) {
  struct Case {
    const char* name;
    int attackerState;
    int victimStateAfter;
    int sparkFrames, flashFrames;
  } cases[] = {
      {"light: a flinch", STATE_ATTACK1, STATE_HURT, 5, 6},
      {"heavy: the jump attack knocks down", STATE_JUMP_ATTACK, STATE_DOWN, 12, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearHitSparks();
    Actor* hero = PlaceHero(0, 20.5f, 5.5f);
    hero->state = c.attackerState;
    Actor* enemy = PlaceEnemy(2, KIND_RAIDER1, 21.5f, 5.5f, 100);
    PlaceEnemy(3, KIND_RAIDER1, 30.5f, 5.5f, 100);
    EXPECT_TRUE(HitBox(hero, 20.9f, 5.6f, enemy->z + 1.2f, 0.45f, 14));
    PlayStepsEvents();
    EXPECT_EQ(enemy->state, c.victimStateAfter);
    EXPECT_FLOAT_EQ(HitFlashLevel(2), 1.0f) << "the victim at the blow";
    EXPECT_EQ(HitFlashLevel(0), 0.0f) << "not the striker";
    EXPECT_EQ(HitFlashLevel(3), 0.0f) << "not a bystander";
    // Frames at 60 a second, from the blow's frame on.
    int sparkFrames = 0, flashFrames = 0;
    for (int frame = 0; frame < 100; ++frame) {
      if (!Showing().empty()) ++sparkFrames;
      if (HitFlashLevel(2) > 0.0f) ++flashFrames;
      AgeHitSparks(1.0f / 60.0f);
    }
    EXPECT_EQ(sparkFrames, c.sparkFrames);
    EXPECT_EQ(flashFrames, c.flashFrames);
  }
}

// The flash fades and the youngest blow on a body counts.
TEST_F(HitSparkTest, FlashFadesAndTheYoungestBlowCounts) {
  RecordHitSpark(0, 0, 0, 1.0f, 5);
  AgeHitSparks(LIGHT_FLASH_SECONDS / 2);
  EXPECT_NEAR(HitFlashLevel(5), 0.5f, 1e-4);
  RecordHitSpark(0, 0, 0, 1.0f, 5);
  EXPECT_FLOAT_EQ(HitFlashLevel(5), 1.0f);
  AgeHitSparks(LIGHT_FLASH_SECONDS);
  EXPECT_EQ(HitFlashLevel(5), 0.0f);
  EXPECT_EQ(HitFlashLevel(-1), 0.0f);
}

TEST_F(HitSparkTest, SparksTakeNoRandomNumberAndTouchNoActor) {
  PlaceHero(0, 20.5f, 5.5f);
  PlaceEnemy(2, KIND_RAIDER1, 21.5f, 5.5f, 50);
  std::vector<unsigned char> before(sizeof actors);
  std::memcpy(before.data(), actors, sizeof actors);
  SeedGameRandom(&game.random, 7);
  const int expected = NextGameRandom(&game.random);
  SeedGameRandom(&game.random, 7);
  for (int i = 0; i < 40; ++i) {
    RecordHitSpark(20.0f, 5.0f, 6.0f);
    AgeHitSparks(0.01f);
  }
  EXPECT_EQ(NextGameRandom(&game.random), expected);
  EXPECT_EQ(std::memcmp(before.data(), actors, sizeof actors), 0);
}

}  // namespace
