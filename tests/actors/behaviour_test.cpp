/*
 * Steps actors through UpdateActor one frame at a time and checks how they move, fight, jump,
 * drink, die and pick targets. A test places actors, sets the global controls or the actors' own
 * fields, runs some frames, then reads state, position, life and the sounds collected in
 * stepEvents. With frameDelta at 0.05 a number of frames is a length of time, so limits are
 * checked from just below to just above. Actors that are not updated make no decisions of their
 * own, which keeps a scene still around the one under test. Sounds add up until stepEvents is
 * reset, so counts cover everything since then.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "actor_fixture.h"
#include "actors/actor_sound.h"
#include "sim/step_input.h"
#include "actors/behaviour.h"
#include "actors/combat.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "app/shared_assets.h"
#include "flow/game_state.h"
#include "sim/game_record.h"

namespace {

using BehaviourTest = ActorTest;

// Runs at most count frames of 0.05 s, stopping once the actor has left the stage. It leaves the
// controls as they are, so a test must itself turn a press (1) into a held key (2).
void Frames(Actor* actor, int count) {
  for (int i = 0; i < count && actor->active; ++i) UpdateActor(actor);
}

// The step clock runs 60 steps a second. At step 90 a press at 1001 ms is 499 ms old and gives a
// run, one at 1000 ms is 500 ms old and gives a walk. At step 66 (1100 ms) the press is only 100
// ms old, yet a hero already walking keeps walking.
TEST_F(BehaviourTest, ADoubleTapWithin499MsRunsAndLaterWalks) {
  // Step 90 is 1500 ms on the step clock, which the presses are timed on.
  struct { const char* name; int32_t previousPress; uint32_t step; int startState; int state; } cases[] = {
      {"499 ms", 1001, 90, STATE_STAND, STATE_RUN},
      {"500 ms", 1000, 90, STATE_STAND, STATE_WALK},
      {"never pressed before", -20000, 60, STATE_STAND, STATE_WALK},
      {"only decided from standing", 1000, 66, STATE_WALK, STATE_WALK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Actor* hero = PlaceHero(0, 20.5f, 5.5f);
    hero->state = c.startState;
    ResetControls();
    controlState[CONTROL_RIGHT] = 1;
    previousPressTicks[CONTROL_RIGHT] = c.previousPress;
    game.steps = c.step;
    UpdateActor(hero);
    EXPECT_EQ(hero->state, c.state);
    // The new speed counts in the very frame that chooses it: 6 * 0.05 = 0.3 for a run, 3 * 0.05 =
    // 0.15 for a walk.
    const float speed = c.state == STATE_RUN ? 6.0f : 3.0f;
    EXPECT_NEAR(hero->x, 20.5f + speed * 0.05f, 1e-5f);
  }
}

// Each axis adds up its own keys at 3 * 0.05 = 0.15, and a diagonal is not shortened. Facing is
// chosen apart from the step: down-left with right cancels along x and moves 0.15 along y, but
// still faces 7. Facing 2 is +x, 6 is -x and 0 is +y.
TEST_F(BehaviourTest, HeldDirectionsChooseFacingAndStep) {
  struct { const char* name; std::vector<int> held; int facing; float dx, dy; } cases[] = {
      {"left and right: right wins, no step", {CONTROL_LEFT, CONTROL_RIGHT}, 2, 0.0f, 0.0f},
      {"down and right: a full step on both axes", {CONTROL_DOWN, CONTROL_RIGHT}, 1, 0.15f, 0.15f},
      {"up-left", {CONTROL_UP_LEFT}, 5, -0.15f, -0.15f},
      {"up and down", {CONTROL_UP, CONTROL_DOWN}, 0, 0.0f, 0.0f},
      {"down-left and right: the diagonal wins", {CONTROL_DOWN_LEFT, CONTROL_RIGHT}, 7, 0.0f, 0.15f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Actor* hero = PlaceHero(0, 20.5f, 5.5f);
    ResetControls();
    for (int k : c.held) controlState[k] = 2;
    UpdateActor(hero);
    EXPECT_EQ(hero->facing, c.facing);
    // Keys that cancel out still count as walking, even with no step taken.
    EXPECT_EQ(hero->state, STATE_WALK);
    EXPECT_NEAR(hero->x - 20.5f, c.dx, 1e-5f);
    EXPECT_NEAR(hero->y - 5.5f, c.dy, 1e-5f);
  }
  // Letting go stops a walk at once.
  Actor* hero = &actors[0];
  // Carries on with the hero the last case left walking.
  ResetControls();
  UpdateActor(hero);
  EXPECT_EQ(hero->state, STATE_STAND);
  EXPECT_EQ(hero->previousState, STATE_WALK);
}

TEST_F(BehaviourTest, ARunBlockedByAWallDropsToWalking) {
  // A wall 2 units above the ground. The hero's edge is at 20.6 + 0.3 = 20.9, so a running step of
  // 0.3 would cross into column 21.
  for (int row = 0; row < 30; ++row) SetCell(row, 21, 7.0f);
  Actor* hero = PlaceHero(0, 20.6f, 5.5f);
  hero->state = STATE_RUN;
  controlState[CONTROL_RIGHT] = 2;
  UpdateActor(hero);
  EXPECT_EQ(hero->state, STATE_WALK);
  EXPECT_EQ(hero->previousState, STATE_RUN);
}

TEST_F(BehaviourTest, OnePressGivesOneAttack) {
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  Actor* enemy = PlaceEnemy(2, KIND_RAIDER1, 21.5f, 5.5f, 100);
  controlState[CONTROL_ATTACK] = 1;
  UpdateActor(hero);
  const int attack = hero->state;
  EXPECT_TRUE(attack == STATE_ATTACK1 || attack == STATE_ATTACK2 || attack == STATE_ATTACK3);
  // The attack and its cry may each be one of several, so the test adds up the variants and asks
  // for one in total.
  EXPECT_EQ(SoundsAskedFor(stepEvents, SOUND_HERO_ATTACK1) + SoundsAskedFor(stepEvents, SOUND_HERO_ATTACK2), 1);
  controlState[CONTROL_ATTACK] = 2;   // held from now on
  // The blow lands at 1.25 times the attack's animation (0.5 s) and the hero stands.
  Frames(hero, 8);
  // Nine frames with the one that took the press, so 0.45 s: just short of the blow. Two more make
  // 0.55 s and avoid resting on exactly 0.5.
  EXPECT_EQ(hero->state, attack);
  EXPECT_EQ(enemy->life, 100);
  Frames(hero, 2);
  EXPECT_EQ(hero->state, STATE_STAND);
  EXPECT_LT(enemy->life, 100);
  EXPECT_EQ(SoundsAskedFor(stepEvents, SOUND_HIT1) + SoundsAskedFor(stepEvents, SOUND_HIT2) + SoundsAskedFor(stepEvents, SOUND_HIT3), 1);
  // Another second with the key held must start nothing; only a new press, below, does.
  Frames(hero, 20);
  EXPECT_EQ(hero->state, STATE_STAND);
  EXPECT_EQ(SoundsAskedFor(stepEvents, SOUND_HERO_ATTACK1) + SoundsAskedFor(stepEvents, SOUND_HERO_ATTACK2), 1);
  controlState[CONTROL_ATTACK] = 1;
  UpdateActor(hero);
  EXPECT_NE(hero->state, STATE_STAND);
}

// Frames count from the jump's own: the attack pressed at 0.2 s is refused and the one at 0.4 s
// accepted, as the body's rising pose ends at 0.3 s. The weapon's 0.1 s would have let the first
// one through.
TEST_F(BehaviourTest, TheJumpAttackWaitsForTheRisingPose) {
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  controlState[CONTROL_JUMP] = 1;
  UpdateActor(hero);
  ASSERT_EQ(hero->state, STATE_JUMP);
  EXPECT_EQ(SoundsAskedFor(stepEvents, SOUND_JUMP), 1);
  controlState[CONTROL_JUMP] = 0;
  Frames(hero, 2);   // stateTime 0.15, the rising pose runs 0.3
  controlState[CONTROL_ATTACK] = 1;
  UpdateActor(hero);
  EXPECT_EQ(hero->state, STATE_JUMP);
  controlState[CONTROL_ATTACK] = 0;
  controlState[CONTROL_JUMP] = 1;   // no second jump in the air
  UpdateActor(hero);
  EXPECT_EQ(SoundsAskedFor(stepEvents, SOUND_JUMP), 1);
  controlState[CONTROL_JUMP] = 0;
  Frames(hero, 2);
  controlState[CONTROL_ATTACK] = 1;
  UpdateActor(hero);
  EXPECT_EQ(hero->state, STATE_JUMP_ATTACK);
  controlState[CONTROL_ATTACK] = 0;
  // It strikes and falls in the falling pose, or lands into attack 2.
  Frames(hero, 30);
  EXPECT_EQ(hero->state, STATE_STAND);
  // An exact comparison: landing must put the feet on the ground's height, not merely near it.
  EXPECT_EQ(hero->z, 5.0f);
}

TEST_F(BehaviourTest, JumpIsIgnoredWhileHurtOrAttacking) {
  for (int state : {STATE_HURT, STATE_ATTACK1, STATE_DRINK}) {
    SCOPED_TRACE(state);
    Actor* hero = PlaceHero(0, 20.5f, 5.5f);
    hero->state = state;
    controlState[CONTROL_JUMP] = 1;
    UpdateActor(hero);
    EXPECT_NE(hero->state, STATE_JUMP);
    // Sounds are not reset between cases, so this covers the earlier ones too.
    EXPECT_EQ(SoundsAskedFor(stepEvents, SOUND_JUMP), 0);
  }
}

// The blast works on both sides of the hero and spares the other hero. Ahead, an enemy 9.9 away is
// knocked down and one exactly 10 away is untouched. The press leaves all 3 potions; the count
// drops to 2 with the blast.
TEST_F(BehaviourTest, DrinkingCountsThePotionWhenTheBlastGoesOff) {
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  hero->potions = 3;
  Actor* other = PlaceHero(1, 21.0f, 6.5f);
  Actor* left = PlaceEnemy(2, KIND_RAIDER1, 14.5f, 5.5f, 100);
  Actor* near = PlaceEnemy(3, KIND_KNIGHT, 30.4f, 5.5f, 100);
  Actor* far = PlaceEnemy(4, KIND_RAIDER2, 30.5f, 5.5f, 100);
  controlState[CONTROL_POTION] = 1;
  UpdateActor(hero);
  EXPECT_EQ(hero->state, STATE_DRINK);
  EXPECT_EQ(hero->potions, 3);
  // Held, so that the same press is not taken for a new one when the hero stands again.
  controlState[CONTROL_POTION] = 2;
  Frames(hero, 8);   // 0.45 s: the blast went off at 0.4
  EXPECT_EQ(hero->state, STATE_BLAST);
  EXPECT_EQ(hero->potions, 2);
  EXPECT_EQ(SoundsAskedFor(stepEvents, SOUND_MAGIC), 1);
  EXPECT_EQ(left->state, STATE_DOWN);
  EXPECT_EQ(near->state, STATE_DOWN);
  EXPECT_EQ(far->state, STATE_STAND);
  EXPECT_EQ(far->life, 100);
  EXPECT_EQ(other->life, HERO_LIFE);
  EXPECT_EQ(other->state, STATE_STAND);
  Frames(hero, 10);
  EXPECT_EQ(hero->state, STATE_STAND);

  struct { const char* name; int potions; bool protectedHero; int state; } refusals[] = {
      {"no potions", 0, false, STATE_STAND},
      {"protected", 2, true, STATE_STAND},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.name);
    hero->potions = c.potions;
    hero->invulnerable = c.protectedHero;
    // Starts the protection's time again, so that it cannot run out during the one frame tested.
    // With 2 potions in hand, only the protection can refuse the drink.
    hero->invulnerableTime = 0.0f;
    controlState[CONTROL_POTION] = 1;
    UpdateActor(hero);
    EXPECT_EQ(hero->state, c.state);
  }
}

TEST_F(BehaviourTest, ADeadHeroRespawnsAfterSevenSecondsWithThreeOfProtection) {
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  // Below zero on purpose: a blow can take more life than is left, and the hero must still come
  // back with a full 150.
  hero->life = -3;
  hero->state = STATE_DOWN;
  hero->stateTime = 6.9f;
  UpdateActor(hero);   // 6.95
  EXPECT_EQ(hero->state, STATE_DOWN);
  UpdateActor(hero);   // 7.0 is not yet beyond
  UpdateActor(hero);
  EXPECT_EQ(hero->state, STATE_STAND);
  EXPECT_EQ(hero->life, 150);
  EXPECT_EQ(hero->extraLives, HERO_EXTRA_LIVES - 1);
  EXPECT_TRUE(hero->invulnerable);
  EXPECT_FLOAT_EQ(hero->x, 20.5f);   // where it lay

  Actor* enemy = PlaceEnemy(2, KIND_RAIDER1, 25.5f, 5.5f);
  // The protection holds at 2.95 s, and three more frames take it to 3.1 s, past its limit of 3.
  Frames(hero, 59);   // 2.95 s
  EXPECT_TRUE(hero->invulnerable);
  ChooseTarget(enemy);
  EXPECT_EQ(TargetOf(*enemy), nullptr);   // never pursued while protected
  Frames(hero, 3);
  EXPECT_FALSE(hero->invulnerable);
  ChooseTarget(enemy);
  EXPECT_EQ(TargetOf(*enemy), hero);

  // The last life lost: the hero leaves the stage.
  hero->extraLives = 0;
  hero->life = 0;
  hero->state = STATE_DOWN;
  hero->stateTime = 7.0f;
  UpdateActor(hero);
  EXPECT_FALSE(hero->active);
  EXPECT_EQ(hero->extraLives, -1);
}

TEST_F(BehaviourTest, ADeadEnemyLeavesAfterSevenSeconds) {
  Actor* enemy = PlaceEnemy(2, KIND_RAIDER1, 20.5f, 5.5f);
  enemy->life = 0;
  enemy->state = STATE_DOWN;
  enemy->stateTime = 7.0f;
  // A frame of no length lets the update see exactly 7 s; the next one sees 7.05. SetUp restores
  // the usual value for the next test.
  frameDelta = 0.0f;   // exactly 7 s is not yet beyond
  UpdateActor(enemy);
  EXPECT_TRUE(enemy->active);
  frameDelta = 0.05f;
  UpdateActor(enemy);
  EXPECT_FALSE(enemy->active);
}

TEST_F(BehaviourTest, AKnockedDownActorSlidesBackAndGetsUp) {
  Actor* enemy = PlaceEnemy(2, KIND_RAIDER1, 22.5f, 5.5f);
  PlaceHero(0, 15.0f, 20.5f);   // far away across the stage
  SetTarget(enemy, &actors[0]);
  enemy->state = STATE_DOWN;
  enemy->stateTime = 0.0f;
  enemy->facing = 6;   // faces -x, pushed toward +x
  UpdateActor(enemy);
  // 0.3 in one frame is a push of 6 units a second, against the way the enemy faces.
  EXPECT_NEAR(enemy->x, 22.8f, 1e-5f);
  Frames(enemy, 11);   // 0.6 s: the push has ended (0.3 + 0.2)
  const float rest = enemy->x;
  EXPECT_GT(rest, 23.5f);
  // Twelve frames have run; seven more make 0.95 s, one short of the full second on the ground.
  Frames(enemy, 7);    // 0.95 s
  EXPECT_EQ(enemy->x, rest);
  EXPECT_EQ(enemy->state, STATE_DOWN);
  UpdateActor(enemy);  // 1.0 s: getting up
  EXPECT_EQ(enemy->state, STATE_GET_UP);
  EXPECT_EQ(enemy->previousState, STATE_DOWN);
}

// Both knights are out of view, so distance alone decides: 10 ahead of the target waits, 9.9 comes
// on. They stand in different rows to keep out of each other's way.
TEST_F(BehaviourTest, AnEnemyTenUnitsAheadWaits) {
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  Actor* waiting = PlaceEnemy(2, KIND_KNIGHT, 30.5f, 5.5f);
  Actor* coming = PlaceEnemy(3, KIND_KNIGHT, 30.4f, 7.5f);
  SetTarget(waiting, hero);
  SetTarget(coming, hero);
  Frames(waiting, 10);
  EXPECT_EQ(waiting->state, STATE_STAND);
  EXPECT_EQ(waiting->x, 30.5f);
  UpdateActor(coming);
  EXPECT_EQ(coming->state, STATE_WALK);
  EXPECT_LT(coming->x, 30.4f);
}

// cameraX 20: drawing shows actors up to 29. An enemy 10 or more ahead of
// its target waits only beyond that, and not within 10 of a hero who stands
// at the front wall (24): that hero can come no nearer, and with its target
// held back nobody would ever reach it.
TEST_F(BehaviourTest, AnEnemyWaitsOnlyOutOfViewAndOutOfReachOfTheFront) {
  // The target stands at 16.5, so all these enemies are 10 or more ahead of it. A hero at 23.7
  // with radius 0.3 touches the front wall at 24: he draws an enemy at 30.5 (6.8 away) but not one
  // at 34 (10.3 away). At 23.0 he is short of the wall and draws nobody.
  struct {
    const char* name;
    float enemyX;
    float frontHeroX;   // the other hero; 0 for none
    bool waits;
  } cases[] = {
      {"out of view", 29.5f, 0.0f, true},
      {"in view", 27.0f, 0.0f, false},
      {"out of view, the other hero at the front wall", 30.5f, 23.7f, false},
      {"out of view, ten beyond the hero at the wall", 34.0f, 23.7f, true},
      {"out of view, the other hero short of the wall", 30.5f, 23.0f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only some cases use slot 1, so a front hero from an earlier one must not remain.
    std::memset(actors, 0, sizeof(Actor) * ACTOR_COUNT);
    Actor* target = PlaceHero(0, 16.5f, 5.5f);
    if (c.frontHeroX > 0.0f) PlaceHero(1, c.frontHeroX, 6.5f);
    Actor* knight = PlaceEnemy(2, KIND_KNIGHT, c.enemyX, 5.5f);
    SetTarget(knight, target);
    Frames(knight, 4);
    EXPECT_EQ(knight->x == c.enemyX, c.waits);
    EXPECT_EQ(knight->state == STATE_STAND, c.waits);
  }
}

// An enemy on its target's head whose way off is shut: walking, it never got
// the standing rule's new facing and pushed against the camera's trailing
// wall, or against another enemy on the same head, for good, while the hero
// below could neither walk, jump nor reach it. Each must be off within 3 s.
TEST_F(BehaviourTest, AnEnemyOnAHeadWithItsWayOffShutTriesAnother) {
  struct Rider {
    float dx;    // from the hero
    int facing;
    int state;
  };
  struct {
    const char* name;
    float heroX;
    std::vector<Rider> riders;
  } cases[] = {
      {"walking into the trailing wall", 16.35f, {{0.0f, 6, STATE_WALK}}},
      {"standing against the trailing wall", 16.35f, {{0.0f, 6, STATE_STAND}}},
      {"two walking into each other", 20.5f, {{-0.33f, 2, STATE_WALK}, {0.33f, 6, STATE_WALK}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(actors, 0, sizeof(Actor) * ACTOR_COUNT);
    Actor* hero = PlaceHero(0, c.heroX, 5.5f);
    // 5 + 1.75 = 6.75.
    const float head = hero->z + hero->height;
    std::vector<Actor*> riders;
    for (const Rider& r : c.riders) {
      Actor* e = PlaceEnemy(2 + static_cast<int>(riders.size()), KIND_RAIDER1, c.heroX + r.dx, 5.5f);
      // PlaceEnemy has put the rider on the ground, so it is lifted here. Both heights are set, or
      // the rider would seem to have just risen.
      e->z = e->previousZ = head;
      e->facing = r.facing;
      e->state = r.state;
      SetTarget(e, hero);
      riders.push_back(e);
    }
    // 60 frames are the 3 s allowed. The riders take turns within each frame, so two on one head
    // can block each other; the hero is not updated and stays beneath them.
    for (int frame = 0; frame < 60; ++frame) {
      for (Actor* e : riders) UpdateActor(e);
    }
    for (Actor* e : riders) EXPECT_FLOAT_EQ(e->z, 5.0f) << "rider at x " << e->x;
  }
}

// The ground rises by 1.5 at column 22 and the hero stands on top. Raiders walk up to the step,
// jump and land at 6.5; the knight has the whole 400 frames (20 s) and must still be at 5.
TEST_F(BehaviourTest, ABlockedRaiderJumpsUpToItsTargetAndAKnightNever) {
  struct { int kind; bool jumps; } cases[] = {{KIND_RAIDER1, true}, {KIND_RAIDER2, true}, {KIND_KNIGHT, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    MakeStage(30, 60, 5.0f);
    for (int row = 0; row < 30; ++row)
      for (int col = 22; col < 60; ++col) SetCell(row, col, 6.5f);
    // Without this the raiders' jump sounds would count against the knight.
    ResetSoundRequests();
    stepEvents = StepEvents{};
    Actor* hero = PlaceHero(0, 23.9f, 5.5f);
    Actor* enemy = PlaceEnemy(2, c.kind, 19.5f, 5.5f, 50);
    SetTarget(enemy, hero);
    bool jumped = false;
    for (int frame = 0; frame < 400 && !(jumped && enemy->z == 6.5f); ++frame) {
      UpdateActor(enemy);
      // Remembered, because the jump state is over by the time the enemy has landed.
      jumped = jumped || enemy->state == STATE_JUMP;
    }
    EXPECT_EQ(jumped, c.jumps);
    EXPECT_EQ(SoundsAskedFor(stepEvents, SOUND_JUMP) > 0, c.jumps);
    EXPECT_EQ(enemy->z, c.jumps ? 6.5f : 5.0f);
    hero->active = false;
    enemy->active = false;
  }
}

TEST_F(BehaviourTest, ChooseTargetPicksAnAvailableHero) {
  Actor* enemy = PlaceEnemy(2, KIND_RAIDER1, 25.5f, 5.5f);
  Actor* hero1 = PlaceHero(0, 20.5f, 5.5f);
  Actor* hero2 = PlaceHero(1, 20.5f, 7.5f);
  for (unsigned seed = 1; seed < 20; ++seed) {
    // Draws the number ChooseTarget is about to draw, then seeds again so that it gets the same
    // one: odd picks slot 0, even slot 1. This holds only while the choice rests on its first
    // draw.
    SeedGameRandom(&game.random, seed);
    const bool odd = RandomInt() % 2 == 1;
    SeedGameRandom(&game.random, seed);
    ChooseTarget(enemy);
    EXPECT_EQ(TargetOf(*enemy), odd ? hero1 : hero2) << "seed " << seed;
  }
  // With one hero dead the other is taken whatever the draw.
  hero1->life = 0;
  ChooseTarget(enemy);
  EXPECT_EQ(TargetOf(*enemy), hero2);
  hero2->active = false;
  ChooseTarget(enemy);
  EXPECT_EQ(TargetOf(*enemy), nullptr);
  // Nobody left to pursue: a walking enemy stops.
  enemy->state = STATE_WALK;
  UpdateActor(enemy);
  EXPECT_EQ(enemy->state, STATE_STAND);
}

TEST_F(BehaviourTest, FeetPassingDownToTheWaterlineSplashBeyondStageOne) {
  struct { const char* name; int stageNumber; float startZ; int splashes; } cases[] = {
      {"stage 2, falling through 4.6", 2, 4.8f, 1},
      {"stage 1, falling through 4.6", 1, 4.8f, 0},
      {"stage 3, standing at 4.6", 3, 4.6f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Falling heroes start 0.2 above the waterline with the ground 0.6 below it. In the last case
    // the ground is the waterline itself, so the feet are at 4.6 without passing down to it.
    MakeStage(30, 60, c.startZ == 4.6f ? 4.6f : 4.0f);
    ResetSoundRequests();
    stepEvents = StepEvents{};
    stageNumber = c.stageNumber;
    Actor* hero = PlaceHero(0, 20.5f, 5.5f);
    hero->z = c.startZ;
    Frames(hero, 6);
    EXPECT_EQ(SoundsAskedFor(stepEvents, SOUND_FOOT_SPLASH), c.splashes);
  }
}

TEST_F(BehaviourTest, AnEnemyInReachAttacksWhenReady) {
  struct {
    const char* name;
    int kind;
    int previousState;
    float stateTime;   // before the frame
    int targetState;   // the hero's
    bool attacks;
  } cases[] = {
      {"a knight after half a second", KIND_KNIGHT, STATE_STAND, 0.5f, STATE_STAND, true},
      {"a raider after half a second", KIND_RAIDER1, STATE_STAND, 0.5f, STATE_STAND, true},
      {"a raider too soon", KIND_RAIDER2, STATE_STAND, 0.1f, STATE_STAND, false},
      {"at once after getting up", KIND_RAIDER1, STATE_GET_UP, 0.0f, STATE_STAND, true},
      {"a knight at once after a flinch", KIND_KNIGHT, STATE_HURT, 0.0f, STATE_STAND, true},
      {"not at a hero on the ground", KIND_KNIGHT, STATE_STAND, 0.5f, STATE_DOWN, false},
      // A blow timed to land as he stands would knock him down again for good.
      {"not at a hero getting up", KIND_KNIGHT, STATE_STAND, 0.5f, STATE_GET_UP, false},
      {"nor a raider at one", KIND_RAIDER1, STATE_STAND, 0.5f, STATE_GET_UP, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSoundRequests();
    stepEvents = StepEvents{};
    Actor* hero = PlaceHero(0, 20.5f, 5.5f);
    hero->state = c.targetState;
    Actor* enemy = PlaceEnemy(2, c.kind, 21.8f, 5.5f);
    SetTarget(enemy, hero);
    // Written straight into the enemy to give it a past it has not lived through.
    enemy->previousState = c.previousState;
    enemy->stateTime = c.stateTime;
    UpdateActor(enemy);
    const bool attacking = enemy->state == STATE_ATTACK1 || enemy->state == STATE_ATTACK2;
    EXPECT_EQ(attacking, c.attacks);
    EXPECT_EQ(enemy->facing, 6);   // turned toward the hero
    // Raiders use the heroes' attack cries, while the knight has a sound of its own.
    const int cries = SoundsAskedFor(stepEvents, SOUND_HERO_ATTACK1) + SoundsAskedFor(stepEvents, SOUND_HERO_ATTACK2);
    EXPECT_EQ(SoundsAskedFor(stepEvents, SOUND_KNIGHT_ATTACK), c.attacks && c.kind == KIND_KNIGHT ? 1 : 0);
    EXPECT_EQ(cries, c.attacks && c.kind != KIND_KNIGHT ? 1 : 0);
    if (c.attacks && c.kind == KIND_KNIGHT) {
      EXPECT_EQ(enemy->state, STATE_ATTACK1);
    }
    if (c.targetState != STATE_STAND) {
      EXPECT_EQ(enemy->state, STATE_STAND);
    }
  }
}

// An attack pressed during a run becomes a leap, not one of the standing attacks. The enemy 2
// units ahead stops the dash, and the blow falls there.
TEST_F(BehaviourTest, ARunningHeroLeapsAndStrikesWhereTheDashIsBlocked) {
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  hero->state = STATE_RUN;
  Actor* enemy = PlaceEnemy(2, KIND_RAIDER1, 22.5f, 5.5f, 100);
  SetTarget(enemy, hero);
  // The direction stays held, as the hero must still be running when the attack is read.
  controlState[CONTROL_RIGHT] = 2;   // still running
  controlState[CONTROL_ATTACK] = 1;
  UpdateActor(hero);
  ASSERT_EQ(hero->state, STATE_LEAP);
  EXPECT_GT(hero->x, 20.5f);   // dashing at 10 units a second
  controlState[CONTROL_ATTACK] = 2;
  int frames = 0;
  // The limit of 20 frames (1 s) turns a leap that never ends into a failed check instead of a
  // hang.
  while (hero->state == STATE_LEAP && frames < 20) {
    UpdateActor(hero);
    ++frames;
  }
  EXPECT_EQ(hero->state, STATE_STAND);
  EXPECT_EQ(SoundsAskedFor(stepEvents, SOUND_HIT4), 1);
  EXPECT_EQ(enemy->state, STATE_DOWN);   // the leap is a heavy blow
  // The blow takes 29, give or take 5, so between 66 and 76 of the 100 must be left.
  EXPECT_LE(enemy->life, 100 - (29 - 5));
  EXPECT_GE(enemy->life, 100 - (29 + 5));
}

}  // namespace
