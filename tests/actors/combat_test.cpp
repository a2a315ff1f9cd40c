#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "actor_fixture.h"
#include "actors/actor_sound.h"
#include "sim/step_input.h"
#include "actors/behaviour.h"
#include "actors/combat.h"
#include "app/frame_timer.h"
#include "app/shared_assets.h"
#include "scene/camera.h"
#include "scene/hit_sparks.h"
#include "scene/shake.h"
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
    stepEvents = StepEvents{};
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
    EXPECT_EQ(SoundsAskedFor(stepEvents, SOUND_FALL), c.fallSounds);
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
      stepEvents = StepEvents{};
      HitActor(knight, attacker, 10);
      EXPECT_EQ(knight->state, even ? STATE_HURT : STATE_DOWN) << "seed " << seed;
      EXPECT_EQ(SoundsAskedFor(stepEvents, SOUND_FALL), even ? 0 : 1);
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
  // A hit that empties it leaves it hurt, silently; its first update after
  // the hit-stop puts it down.
  ResetSoundRequests();
  stepEvents = StepEvents{};
  HitActor(enemy, hero, 30);
  EXPECT_LE(enemy->life, 0);
  EXPECT_EQ(enemy->state, STATE_HURT);
  int updates = 0;
  while (enemy->state == STATE_HURT && updates < 10) {
    UpdateActor(enemy);
    ++updates;
  }
  EXPECT_EQ(enemy->state, STATE_DOWN);
  EXPECT_GT(updates, 1) << "frozen by the blow first";
  EXPECT_EQ(SoundsAskedFor(stepEvents, SOUND_FALL), 0);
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

// Steps of 1/60 s in which an actor's update is skipped after a blow.
int FrozenSteps(Actor* actor) {
  int steps = 0;
  while (steps < 100 && HitStopHolds(actor, 1.0f / 60.0f)) ++steps;
  return steps;
}

TEST_F(CombatTest, ALandedBlowFreezesBothForItsStopAndAnIgnoredOneNeither) {
  struct Case {
    const char* name;
    int attackerKind;
    int attackerState;
    int victimLife;
    bool victimProtected;
    int victimSteps;     // frozen steps of the victim
    int attackerSteps;   // and of the attacker
  } cases[] = {
      {"flinch", KIND_HERO, STATE_ATTACK1, 50, false, 2, 2},
      {"last life: down", KIND_HERO, STATE_ATTACK3, 5, false, 4, 4},
      {"knight knocks down", KIND_KNIGHT, STATE_ATTACK1, 500, false, 4, 4},
      {"jump attack", KIND_HERO, STATE_JUMP_ATTACK, 50, false, 5, 5},
      {"leap", KIND_HERO, STATE_LEAP, 50, false, 6, 6},
      {"potion blast: the drinker goes on", KIND_HERO, STATE_DRINK, 50, false, 4, 0},
      {"ignored: no stop", KIND_HERO, STATE_ATTACK1, 50, true, 0, 0},
  };
  frameDelta = 1.0f / 60.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Actor* attacker = c.attackerKind == KIND_HERO ? PlaceHero(0, 20.5f, 5.5f)
                                                  : PlaceEnemy(2, c.attackerKind, 20.5f, 5.5f);
    attacker->state = c.attackerState;
    attacker->stateTime = 0.5f;
    Actor* victim = PlaceEnemy(3, KIND_RAIDER1, 21.5f, 5.5f, c.victimLife);
    victim->invulnerable = c.victimProtected;
    HitActor(victim, attacker, 14);
    // The victim comes after the attacker in slot order: its first frozen
    // step is the rest of the step in which the blow landed.
    EXPECT_EQ(FrozenSteps(victim), c.victimSteps > 0 ? c.victimSteps + 1 : 0);
    if (c.attackerSteps > 0) {
      // Drawn in the pose of its strike, whatever state it goes on to.
      EXPECT_EQ(attacker->hitStopState, c.attackerState);
      EXPECT_EQ(attacker->hitStopStateTime, 0.5f);
    }
    EXPECT_EQ(FrozenSteps(attacker), c.attackerSteps);
    attacker->active = victim->active = false;
  }
}

TEST_F(CombatTest, TheFrozenPairStandsStillWhileTheRestOfTheWorldGoesOn) {
  frameDelta = 1.0f / 60.0f;
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  hero->state = STATE_ATTACK1;
  Actor* victim = PlaceEnemy(2, KIND_RAIDER1, 21.5f, 5.5f, 100);
  Actor* other = PlaceEnemy(3, KIND_RAIDER1, 24.5f, 8.5f, 100);
  other->state = STATE_HURT;   // a clock that runs and ends in a stand
  // The step of the blow: the hero strikes within his update, the others follow.
  HitActor(victim, hero, 14);
  SetState(hero, STATE_STAND, 0.0f);   // as the attack's end does right after the blow
  const float victimTime = victim->stateTime;
  const float otherTime = other->stateTime;
  UpdateActor(victim);
  UpdateActor(other);
  // Two whole steps frozen, the third raider going on.
  for (int step = 0; step < 2; ++step) {
    UpdateActor(hero);
    UpdateActor(victim);
    UpdateActor(other);
  }
  EXPECT_EQ(hero->stateTime, 0.0f);
  EXPECT_EQ(victim->stateTime, victimTime);
  EXPECT_EQ(victim->state, STATE_HURT);
  EXPECT_NEAR(other->stateTime, otherTime + 3.0f / 60.0f, 1e-5f);
  // And in the next both move again, together.
  UpdateActor(hero);
  UpdateActor(victim);
  EXPECT_NEAR(hero->stateTime, 1.0f / 60.0f, 1e-6f);
  EXPECT_NEAR(victim->stateTime, victimTime + 1.0f / 60.0f, 1e-6f);
}

TEST_F(CombatTest, AHeroRemembersTheEnemyHeStruckForTwoSeconds) {
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  hero->state = STATE_ATTACK1;
  hero->lastVictim = -1;   // as a new game sets it
  Actor* enemy = PlaceEnemy(5, KIND_KNIGHT, 21.5f, 5.5f, 100);
  Actor* otherHero = PlaceHero(1, 21.5f, 6.0f);
  HitActor(otherHero, hero, 14);
  EXPECT_EQ(hero->lastVictim, -1) << "the other hero is no enemy to show";
  hero->hitStop = 0.0f;
  HitActor(enemy, hero, 14);
  EXPECT_EQ(hero->lastVictim, 5);
  for (int step = 0; step < 119; ++step) HitStopHolds(hero, 1.0f / 60.0f);
  EXPECT_EQ(hero->lastVictim, 5);
  for (int step = 0; step < 2; ++step) HitStopHolds(hero, 1.0f / 60.0f);
  EXPECT_EQ(hero->lastVictim, -1);
}

// A player tells a hit from a miss by ear: a blow that told has a hit's
// sound, one that met only a body turning it aside a knock, one that met
// nobody a swish, and neither of those two a spark.
TEST_F(CombatTest, HitsBlocksAndMissesSoundApart) {
  struct Case {
    const char* name;
    bool enemy;
    int enemyState;
    int sound;
  } cases[] = {
      {"a standing raider: a hit", true, STATE_STAND, -1},
      {"a raider on the ground: turned aside", true, STATE_DOWN, SOUND_BLOCK},
      {"nobody there", false, STATE_STAND, SOUND_MISS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSoundRequests();
    stepEvents = StepEvents{};
    ClearHitSparks();
    Actor* hero = PlaceHero(0, 20.5f, 5.5f);
    Actor* raider = PlaceEnemy(2, KIND_RAIDER1, 21.5f, 5.5f, 100);
    raider->active = c.enemy;
    raider->state = c.enemyState;
    SetTarget(raider, hero);
    hero->state = STATE_ATTACK1;
    hero->stateTime = 0.49f;   // the blow lands at 1.25 x 0.4 s
    UpdateActor(hero);
    ASSERT_EQ(hero->state, STATE_STAND);
    const int hits = SoundsAskedFor(stepEvents, SOUND_HIT1) + SoundsAskedFor(stepEvents, SOUND_HIT2) + SoundsAskedFor(stepEvents, SOUND_HIT3);
    EXPECT_EQ(hits, c.sound < 0 ? 1 : 0);
    EXPECT_EQ(SoundsAskedFor(stepEvents, SOUND_BLOCK), c.sound == SOUND_BLOCK ? 1 : 0);
    EXPECT_EQ(SoundsAskedFor(stepEvents, SOUND_MISS), c.sound == SOUND_MISS ? 1 : 0);
    EXPECT_EQ(stepEvents.sparkCount, c.sound < 0 ? 1 : 0);
    hero->active = raider->active = false;
  }
}

// A knock-down shakes the picture briefly; a light blow does not. The shake
// dies away by itself and never touches the camera of play.
TEST_F(CombatTest, AKnockDownShakesThePictureAndTheShakeDiesAway) {
  struct Case {
    const char* name;
    int attackerState;
    bool shakes;
  } cases[] = {{"light blow", STATE_ATTACK1, false}, {"jump attack", STATE_JUMP_ATTACK, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearScreenShake();
    Actor* hero = PlaceHero(0, 20.5f, 5.5f);
    hero->state = c.attackerState;
    Actor* raider = PlaceEnemy(2, KIND_RAIDER1, 21.5f, 5.5f, 100);
    const float cameraBefore = cameraX;
    HitActor(raider, hero, 14);
    PlayStepsEvents();
    EXPECT_EQ(cameraX, cameraBefore);
    float largest = 0.0f;
    for (float t = 0.0f; t < SHAKE_SECONDS; t += 0.01f) {
      float dx = 0.0f, dy = 0.0f;
      ScreenShakeOffset(&dx, &dy);
      largest = std::max({largest, std::fabs(dx), std::fabs(dy)});
      AgeScreenShake(0.01f);
    }
    if (c.shakes) {
      EXPECT_GT(largest, 0.3f * SHAKE_KNOCKDOWN);
      EXPECT_LE(largest, SHAKE_KNOCKDOWN);
    } else {
      EXPECT_EQ(largest, 0.0f);
    }
    float dx = 1.0f, dy = 1.0f;
    AgeScreenShake(0.05f);
    ScreenShakeOffset(&dx, &dy);
    EXPECT_EQ(dx, 0.0f);
    EXPECT_EQ(dy, 0.0f);
    hero->active = raider->active = false;
  }
  // A weaker shake does not cut short a stronger one still running.
  ClearScreenShake();
  StartScreenShake(SHAKE_BLAST);
  StartScreenShake(SHAKE_KNOCKDOWN);
  EXPECT_EQ(screenShake.strength, SHAKE_BLAST);
}

}  // namespace
