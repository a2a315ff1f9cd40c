#include <gtest/gtest.h>

#include <cstdlib>

#include "actor_fixture.h"
#include "actors/actor_sound.h"
#include "actors/behaviour.h"
#include "actors/combat.h"
#include "app/shared_assets.h"
#include "sim/game_record.h"

namespace {

using CombatTest = ActorTest;

TEST(BlowAmountTest, EveryDrawStaysInTheRangeOfItsDamage) {
  struct { int damage, low, high; } cases[] = {{4, 4, 4}, {5, 4, 5}, {14, 12, 16}, {30, 24, 35}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    int lowest = 1000, highest = -1000;
    for (int r = 0; r <= 32767; ++r) {
      const int amount = BlowAmount(c.damage, r);
      lowest = std::min(lowest, amount);
      highest = std::max(highest, amount);
    }
    EXPECT_EQ(lowest, c.low);
    EXPECT_EQ(highest, c.high);
  }
}

TEST(RandomIntTest, StaysWithinFifteenBits) {
  SeedGameRandom(&game.random, 3);
  int highest = 0;
  for (int i = 0; i < 200000; ++i) {
    const int r = RandomInt();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
    highest = std::max(highest, r);
  }
  EXPECT_GT(highest, 32000);   // the whole range is used, not a prefix of it
}

TEST_F(CombatTest, ProtectedDownedAndDrinkingVictimsIgnoreOrdinaryBlows) {
  struct Case {
    const char* name;
    int victimState;
    bool victimProtected;
    bool attackerProtected;
    bool takesIt;
  } cases[] = {
      {"standing", STATE_STAND, false, false, true},
      {"down", STATE_DOWN, false, false, false},
      {"getting up", STATE_GET_UP, false, false, false},
      {"drinking", STATE_DRINK, false, false, false},
      {"blast", STATE_BLAST, false, false, false},
      {"victim protected", STATE_WALK, true, false, false},
      {"attacker protected", STATE_WALK, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Actor* hero = PlaceHero(0, 20.5f, 5.5f);
    Actor* enemy = PlaceEnemy(2, KIND_RAIDER1, 21.5f, 5.5f, 50);
    enemy->state = c.victimState;
    enemy->invulnerable = c.victimProtected;
    hero->invulnerable = c.attackerProtected;
    HitActor(enemy, hero, 14);
    EXPECT_EQ(enemy->life < 50, c.takesIt);
    EXPECT_EQ(hero->score > 0, c.takesIt);
    EXPECT_EQ(TargetOf(*enemy), hero);   // provoked either way
  }
}

TEST_F(CombatTest, OnlyAHeroProvokesAnEnemy) {
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  Actor* raider = PlaceEnemy(2, KIND_RAIDER1, 21.5f, 5.5f);
  Actor* other = PlaceEnemy(3, KIND_RAIDER2, 22.5f, 5.5f, 50);
  HitActor(other, raider, 10);   // enemies hurt each other, but do not turn on each other
  EXPECT_EQ(TargetOf(*other), nullptr);
  EXPECT_LT(other->life, 50);
  EXPECT_EQ(other->state, STATE_HURT);
  EXPECT_GT(raider->score, 0);
  HitActor(hero, raider, 10);
  EXPECT_EQ(TargetOf(*hero), nullptr);
}

TEST_F(CombatTest, TheVictimTurnsToFaceTheBlow) {
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  Actor* enemy = PlaceEnemy(2, KIND_RAIDER1, 21.5f, 5.5f, 1000);
  const int expected[8] = {4, 5, 6, 7, 0, 1, 2, 3};
  for (int f = 0; f < 8; ++f) {
    hero->facing = f;
    enemy->state = STATE_STAND;
    HitActor(enemy, hero, 4);
    EXPECT_EQ(enemy->facing, expected[f]) << "attacker facing " << f;
  }
  // The blast turns it along x only, toward the drinker.
  hero->state = STATE_DRINK;
  hero->facing = 0;
  HitActor(enemy, hero, 30);
  EXPECT_EQ(enemy->facing, 6);
  enemy->x = 19.5f;
  HitActor(enemy, hero, 30);
  EXPECT_EQ(enemy->facing, 2);
}

TEST_F(CombatTest, HeavyBlowsKnockDownAndLightOnesMakeFlinch) {
  struct Case {
    const char* name;
    int attackerKind;
    int attackerState;
    int victimKind;
    int victimLife;
    int state;        // the victim's state after the blow
    int fallSounds;
  } cases[] = {
      {"hero attack", KIND_HERO, STATE_ATTACK1, KIND_RAIDER1, 50, STATE_HURT, 0},
      {"hero attack, last life", KIND_HERO, STATE_ATTACK2, KIND_RAIDER1, 5, STATE_DOWN, 1},
      {"jump attack", KIND_HERO, STATE_JUMP_ATTACK, KIND_RAIDER2, 50, STATE_DOWN, 1},
      {"leap", KIND_HERO, STATE_LEAP, KIND_RAIDER1, 50, STATE_DOWN, 1},
      {"jump attack on a knight", KIND_HERO, STATE_JUMP_ATTACK, KIND_KNIGHT, 50, STATE_DOWN, 1},
      {"knight's attack", KIND_KNIGHT, STATE_ATTACK1, KIND_RAIDER1, 50, STATE_DOWN, 1},
      {"knight on a hero", KIND_KNIGHT, STATE_ATTACK1, KIND_HERO, 50, STATE_DOWN, 1},
      {"raider on a knight", KIND_RAIDER1, STATE_ATTACK1, KIND_KNIGHT, 50, STATE_HURT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSoundRequests();
    Actor* attacker = c.attackerKind == KIND_HERO ? PlaceHero(0, 20.5f, 5.5f)
                                                  : PlaceEnemy(2, c.attackerKind, 20.5f, 5.5f);
    attacker->state = c.attackerState;
    Actor* victim = c.victimKind == KIND_HERO ? PlaceHero(1, 21.5f, 5.5f)
                                              : PlaceEnemy(3, c.victimKind, 21.5f, 5.5f);
    victim->life = c.victimLife;
    victim->state = STATE_WALK;
    victim->stateTime = 0.7f;
    HitActor(victim, attacker, 14);
    EXPECT_EQ(victim->state, c.state);
    EXPECT_EQ(victim->previousState, STATE_WALK);
    EXPECT_EQ(victim->stateTime, 0.0f);
    EXPECT_EQ(soundRequests[SOUND_FALL], c.fallSounds);
    attacker->active = victim->active = false;
  }
}

TEST_F(CombatTest, AKnightHitByAKnightOrALeapFallsOnAnOddDraw) {
  int downs = 0, hurts = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    for (int byLeap = 0; byLeap < 2; ++byLeap) {
      Actor* attacker = byLeap ? PlaceHero(0, 20.5f, 5.5f) : PlaceEnemy(2, KIND_KNIGHT, 20.5f, 5.5f);
      attacker->state = byLeap ? STATE_LEAP : STATE_ATTACK1;
      Actor* knight = PlaceEnemy(3, KIND_KNIGHT, 21.5f, 5.5f, 200);
      SeedGameRandom(&game.random, seed);
      RandomInt();   // the amount
      const bool even = RandomInt() % 2 == 0;
      SeedGameRandom(&game.random, seed);
      ResetSoundRequests();
      HitActor(knight, attacker, 10);
      EXPECT_EQ(knight->state, even ? STATE_HURT : STATE_DOWN) << "seed " << seed;
      EXPECT_EQ(soundRequests[SOUND_FALL], even ? 0 : 1);
      (even ? hurts : downs) += 1;
      attacker->active = false;
    }
  }
  EXPECT_GT(downs, 10);
  EXPECT_GT(hurts, 10);
}

TEST_F(CombatTest, AFlinchIsNotRestartedButItsLifeIsStillTaken) {
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  Actor* enemy = PlaceEnemy(2, KIND_RAIDER1, 21.5f, 5.5f, 20);
  HitActor(enemy, hero, 5);
  ASSERT_EQ(enemy->state, STATE_HURT);
  enemy->stateTime = 0.2f;
  HitActor(enemy, hero, 5);
  EXPECT_EQ(enemy->stateTime, 0.2f);
  EXPECT_EQ(enemy->state, STATE_HURT);
  EXPECT_LE(enemy->life, 12);
  // A hit that empties it leaves it hurt, silently; its next update puts it down.
  ResetSoundRequests();
  HitActor(enemy, hero, 30);
  EXPECT_LE(enemy->life, 0);
  EXPECT_EQ(enemy->state, STATE_HURT);
  UpdateActor(enemy);
  EXPECT_EQ(enemy->state, STATE_DOWN);
  EXPECT_EQ(soundRequests[SOUND_FALL], 0);
  // The attacker's score holds every amount, even beyond the life there was.
  EXPECT_EQ(hero->score, 20 - enemy->life);
}

TEST_F(CombatTest, TheBlastKnocksDownEvenTheDownedAndAProtectedHeroDealsNothing) {
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  hero->state = STATE_DRINK;
  Actor* downed = PlaceEnemy(2, KIND_KNIGHT, 21.5f, 5.5f, 100);
  downed->state = STATE_DOWN;
  downed->stateTime = 0.8f;
  HitActor(downed, hero, 30);
  EXPECT_EQ(downed->state, STATE_DOWN);   // a knight too, and no even odds
  EXPECT_EQ(downed->stateTime, 0.0f);
  EXPECT_LT(downed->life, 100);
  // A protected hero's blow deals nothing, yet provokes.
  hero->state = STATE_ATTACK1;
  hero->invulnerable = true;
  Actor* enemy = PlaceEnemy(3, KIND_RAIDER1, 21.5f, 6.5f, 50);
  HitActor(enemy, hero, 14);
  EXPECT_EQ(enemy->life, 50);
  EXPECT_EQ(TargetOf(*enemy), hero);
}

}  // namespace
