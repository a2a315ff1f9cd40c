// The roster's set-up: heroes, enemies of every kind and look, state changes.
#include <gtest/gtest.h>

#include "actors/actor.h"
#include "app/controls.h"
#include "app/shared_assets.h"
#include "settings/settings.h"
#include "sim/game_record.h"

namespace {

// Checks how the global actors array is filled for heroes and enemies, how numbers scale with
// difficulty and player count, and how an actor changes state. Each test starts from blank actors,
// difficulty 1 and one player, because these globals are shared by the whole test program. The
// set-up calls write into the array, and the tests read the slots back, turning model and texture
// pointers into table indices so that expected looks can be written as plain numbers.
class Roster : public ::testing::Test {
 protected:
  void SetUp() override {
    for (Actor& actor : actors) actor = Actor{};
    savedDifficulty_ = difficulty;
    savedPlayers_ = game.flow.players;
    difficulty = 1;
    game.flow.players = 1;
  }
  // Only the two settings are put back; the actors stay as the test left them, since the next
  // SetUp blanks them.
  void TearDown() override {
    difficulty = savedDifficulty_;
    game.flow.players = savedPlayers_;
  }
  int savedDifficulty_ = 1, savedPlayers_ = 1;
};

// Subtracting the start of textureIds gives the index, so the pointer must point into that array.
// A null pointer, meaning no texture, becomes -1.
int SkinIndex(const Actor& actor, int skin) {
  return actor.textures[skin] ? static_cast<int>(actor.textures[skin] - textureIds) : -1;
}
int ModelIndex(const Actor& actor, int part) {
  return actor.models[part] ? static_cast<int>(actor.models[part] - actorModels) : -1;
}

TEST_F(Roster, InitHeroesFillsBothHeroSlotsAndNothingElse) {
  // A slot beyond the two heroes is marked active first, so the loop below shows that InitHeroes
  // clears it. The heroes themselves also stay inactive.
  actors[5].active = true;
  InitHeroes();
  for (const Actor& actor : actors) EXPECT_FALSE(actor.active);
  // The two heroes differ only in these three textures: slot 0 expects 0, 2 and 4, slot 1 expects
  // 1, 3 and 5. Textures 6 and 7 and all models are common to both.
  const int bodies[2] = {0, 1}, heads[2] = {2, 3}, hands[2] = {4, 5};
  for (int slot = 0; slot < 2; ++slot) {
    SCOPED_TRACE(slot);
    const Actor& hero = actors[slot];
    EXPECT_EQ(hero.kind, KIND_HERO);
    EXPECT_EQ(hero.damage, 14);
    EXPECT_FLOAT_EQ(hero.radius, 0.3f);
    EXPECT_FLOAT_EQ(hero.height, 1.75f);
    EXPECT_FLOAT_EQ(hero.walkSpeed, 3.0f);
    EXPECT_FLOAT_EQ(hero.runSpeed, 6.0f);
    EXPECT_FLOAT_EQ(hero.fallSpeed, 6.0f);
    EXPECT_FLOAT_EQ(hero.leapTime, 0.41f);
    EXPECT_FLOAT_EQ(hero.hitRadius, 0.45f);
    const int models[ACTOR_PART_COUNT] = {0, 1, 2, 3, 4, -1, -1, 5};
    for (int part = 0; part < ACTOR_PART_COUNT; ++part) EXPECT_EQ(ModelIndex(hero, part), models[part]) << part;
    const int skins[ACTOR_SKIN_COUNT] = {bodies[slot], heads[slot], hands[slot], 6, -1, -1, 7};
    for (int skin = 0; skin < ACTOR_SKIN_COUNT; ++skin) EXPECT_EQ(SkinIndex(hero, skin), skins[skin]) << skin;
    EXPECT_EQ(hero.target, NO_TARGET);
  }
  EXPECT_FALSE(actors[FIRST_ENEMY_SLOT].active);
}

TEST_F(Roster, ResetHeroesForGameGivesPotionsByDifficulty) {
  const int potions[3] = {7, 5, 3};
  for (int level = 0; level < 3; ++level) {
    // Stale values are planted again for every level, one in each hero, so each reset has
    // something to clear.
    actors[0].score = 99;
    actors[1].invulnerable = true;
    ResetHeroesForGame(level);
    for (int slot = 0; slot < 2; ++slot) {
      EXPECT_EQ(actors[slot].life, 150);
      EXPECT_EQ(actors[slot].extraLives, 5);
      EXPECT_EQ(actors[slot].potions, potions[level]);
      EXPECT_EQ(actors[slot].score, 0);
      EXPECT_FALSE(actors[slot].invulnerable);
    }
  }
}

TEST_F(Roster, EnemiesGetTheirKindsSizesModelsAndLooks) {
  struct Case {
    int kind, variant;
    float radius, height, walkSpeed, reach;
    int models[ACTOR_PART_COUNT];
    int skins[ACTOR_SKIN_COUNT];
  };
  // Variants outside the known looks fall back to the last one: raider1 with -4 matches variant 2,
  // and a knight with -1 matches variant 1, which is also larger and reaches farther. An index of
  // -1 means the part or skin is unused.
  const Case cases[] = {
      {KIND_RAIDER1, 0, 0.3f, 1.75f, 2.4f, 1.0f, {6, 7, 8, 9, 10, -1, -1, -1}, {8, 11, 14, 17, -1, -1, -1}},
      {KIND_RAIDER1, 1, 0.3f, 1.75f, 2.4f, 1.0f, {6, 7, 8, 9, 10, -1, -1, -1}, {9, 12, 15, 18, -1, -1, -1}},
      {KIND_RAIDER1, 2, 0.3f, 1.75f, 2.4f, 1.0f, {6, 7, 8, 9, 10, -1, -1, -1}, {10, 13, 16, 19, -1, -1, -1}},
      {KIND_RAIDER1, -4, 0.3f, 1.75f, 2.4f, 1.0f, {6, 7, 8, 9, 10, -1, -1, -1}, {10, 13, 16, 19, -1, -1, -1}},
      {KIND_RAIDER2, 0, 0.3f, 1.75f, 2.7f, 1.0f, {11, 12, 13, 14, 15, 16, -1, -1}, {20, 21, 22, 23, 25, -1, -1}},
      // Variant 1 looks like a raider1 of variant 1 with the raider2 helmet and axe.
      {KIND_RAIDER2, 1, 0.3f, 1.75f, 2.7f, 1.0f, {11, 12, 13, 14, 15, 16, -1, -1}, {9, 12, 15, 23, 25, -1, -1}},
      {KIND_RAIDER2, 7, 0.3f, 1.75f, 2.7f, 1.0f, {11, 12, 13, 14, 15, 16, -1, -1}, {10, 13, 16, 24, 25, -1, -1}},
      {KIND_KNIGHT, 0, 0.36f, 2.1f, 2.1f, 1.2f, {17, 18, 19, 20, 21, 22, 23, -1}, {26, 28, 30, 32, 34, 36, -1}},
      {KIND_KNIGHT, 1, 0.42f, 2.45f, 2.1f, 1.4f, {17, 18, 19, 20, 21, 22, 23, -1}, {27, 29, 31, 33, 35, 37, -1}},
      {KIND_KNIGHT, -1, 0.42f, 2.45f, 2.1f, 1.4f, {17, 18, 19, 20, 21, 22, 23, -1}, {27, 29, 31, 33, 35, 37, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " variant " << c.variant);
    actors[7] = Actor{};
    // A leftover count that SetUpEnemy must bring back to 0.
    actors[7].extraLives = 3;
    // Column 10 and row 4 become the cell's centre, 10.5 and 4.5. Life 50 and damage 9 are
    // expected unchanged at the difficulty and player count fixed in SetUp.
    SetUpEnemy(7, c.kind, c.variant, 10, 4, 50, 9);
    const Actor& enemy = actors[7];
    EXPECT_TRUE(enemy.active);
    EXPECT_EQ(enemy.kind, c.kind);
    EXPECT_FLOAT_EQ(enemy.x, 10.5f);
    EXPECT_FLOAT_EQ(enemy.y, 4.5f);
    EXPECT_FLOAT_EQ(enemy.z, 100.0f);
    EXPECT_EQ(enemy.life, 50);
    EXPECT_EQ(enemy.damage, 9);
    EXPECT_EQ(enemy.state, STATE_STAND);
    EXPECT_EQ(enemy.facing, 6);
    EXPECT_EQ(enemy.extraLives, 0);
    EXPECT_FLOAT_EQ(enemy.radius, c.radius);
    EXPECT_FLOAT_EQ(enemy.height, c.height);
    EXPECT_FLOAT_EQ(enemy.walkSpeed, c.walkSpeed);
    EXPECT_FLOAT_EQ(enemy.reach, c.reach);
    EXPECT_FLOAT_EQ(enemy.downTime, 1.0f);
    EXPECT_FLOAT_EQ(enemy.hurtTime, 0.3f);
    for (int part = 0; part < ACTOR_PART_COUNT; ++part) EXPECT_EQ(ModelIndex(enemy, part), c.models[part]) << part;
    for (int skin = 0; skin < ACTOR_SKIN_COUNT; ++skin) EXPECT_EQ(SkinIndex(enemy, skin), c.skins[skin]) << skin;
  }
}

TEST_F(Roster, SetUpEnemyNeverWritesOutsideTheEnemySlots) {
  // Gives slot 0 a known hero that is inactive, so a stray enemy write would show in both its kind
  // and its active flag.
  InitHeroes();
  SetUpEnemy(0, KIND_RAIDER1, 0, 1, 1, 10, 10);
  // ACTOR_COUNT is one past the last slot, so this must be refused before the array is indexed.
  SetUpEnemy(ACTOR_COUNT, KIND_RAIDER1, 0, 1, 1, 10, 10);
  EXPECT_EQ(actors[0].kind, KIND_HERO);
  EXPECT_FALSE(actors[0].active);
}

TEST_F(Roster, ScalingTruncatesAtEachStep) {
  struct Case {
    int value, difficulty, players, want;
  };
  // Fractions are dropped toward zero: on difficulty 0 with one player, 1 becomes 0 and -9 becomes
  // -7. The largest int stays as it is, so growth must stop at the limit rather than overflow.
  const Case cases[] = {
      {100, 2, 2, 144}, {1, 0, 1, 0}, {5, 2, 2, 7}, {9, 0, 2, 8}, {-9, 0, 1, -7}, {2147483647, 2, 2, 2147483647},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScaleForDifficulty(c.value, c.difficulty, c.players), c.want) << c.value;
}

TEST_F(Roster, SetStateKeepsThePreviousState) {
  Actor actor{};
  actor.state = STATE_WALK;
  SetState(&actor, STATE_ATTACK2, 0.25f);
  EXPECT_EQ(actor.previousState, STATE_WALK);
  EXPECT_EQ(actor.state, STATE_ATTACK2);
  EXPECT_FLOAT_EQ(actor.stateTime, 0.25f);
}

}  // namespace
