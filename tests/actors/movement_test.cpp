#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "actor_fixture.h"
#include "actors/behaviour.h"
#include "actors/combat.h"
#include "actors/movement.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "scene/camera.h"
#include "world/terrain_query.h"
#include "sim/game_record.h"

namespace {

using MovementTest = ActorTest;

struct WallCase {
  const char* name;
  bool hero;
  float startX;
  float dx;
  bool moves;
};

// cameraX 20: walls at 16 (everyone) and 24 (heroes), tested by the footprint's corners.
TEST_F(MovementTest, CameraWallsStopMovesByTheFootprintCorners) {
  const WallCase cases[] = {
      {"hero up to 23.69", true, 23.5f, 0.19f, true},
      {"hero past 23.7", true, 23.5f, 0.25f, false},
      {"enemy past 23.7", false, 23.5f, 0.25f, true},
      {"enemy far ahead", false, 23.5f, 2.0f, true},
      {"hero back to 16.31", true, 16.5f, -0.19f, true},
      {"hero below 16.3", true, 16.5f, -0.25f, false},
      {"enemy below 16.3", false, 16.5f, -0.25f, false},
  };
  for (const WallCase& c : cases) {
    SCOPED_TRACE(c.name);
    Actor* a = c.hero ? PlaceHero(0, c.startX, 5.5f) : PlaceEnemy(2, KIND_RAIDER1, c.startX, 5.5f);
    EXPECT_EQ(TryMove(a, c.dx, 0.0f), c.moves);
    EXPECT_FLOAT_EQ(a->x, c.moves ? c.startX + c.dx : c.startX);
    a->active = false;
  }
}

TEST_F(MovementTest, ClampToCameraPushesTheLivingInsideTheWalls) {
  Actor* hero = PlaceHero(0, 25.0f, 5.5f);
  ClampToCamera(hero);
  EXPECT_FLOAT_EQ(hero->x, 23.7f);

  Actor* ahead = PlaceEnemy(2, KIND_RAIDER1, 25.0f, 5.5f);
  ClampToCamera(ahead);
  EXPECT_FLOAT_EQ(ahead->x, 25.0f);   // only heroes are held back ahead

  Actor* behind = PlaceEnemy(3, KIND_RAIDER1, 15.0f, 5.5f);
  ClampToCamera(behind);
  EXPECT_FLOAT_EQ(behind->x, 16.3f);

  Actor* dead = PlaceEnemy(4, KIND_RAIDER1, 15.0f, 7.5f);
  dead->life = 0;
  ClampToCamera(dead);
  EXPECT_FLOAT_EQ(dead->x, 15.0f);
}

// A hero knocked down in a ford at the camera's left wall is pushed along by
// it; where that pushes his footprint onto the bank he is lifted onto it.
// The clamped position once rounded a hair outside the wall for some camera
// positions, so the support there read as the wall's: he stayed at the
// water's depth inside the bank, drawn as his sword and hands above the grass.
TEST_F(MovementTest, AHeroPushedByTheCameraOntoABankIsLiftedOntoIt) {
  constexpr float WATER = 4.55f, BANK = 5.0f;
  MakeStage(12, 130, WATER);
  int pushed = 0;
  // The camera's own steps: 6 units a second at 50 frames a second.
  for (float camera = 20.0f; camera < 120.0f; camera += 0.12f) {
    cameraX = camera;
    for (int column = 0; column < 130; ++column) SetCell(5, column, WATER);
    Actor* hero = PlaceHero(0, camera - 4.2f, 5.5f);
    hero->z = WATER;
    hero->state = STATE_DOWN;
    // The cell the clamped footprint's right edge reaches is the bank.
    SetCell(5, static_cast<int>(camera - CAMERA_HALF_WINDOW + 2.0f * hero->radius - 0.01f), BANK);
    ClampToCamera(hero);
    StepUp(hero);
    EXPECT_GE(hero->x - hero->radius, camera - CAMERA_HALF_WINDOW) << "camera " << camera;
    EXPECT_FLOAT_EQ(hero->z, BANK) << "camera " << camera;
    // The clamped footprint is inside the window: its support is the ground, not the wall.
    EXPECT_LT(SupportUnder(hero, hero->x, hero->y, hero->radius), OUTSIDE_HEIGHT) << "camera " << camera;
    ++pushed;
    hero->active = false;
  }
  EXPECT_GT(pushed, 800);
}

TEST_F(MovementTest, HeroesStayWithinEightRowsOfEachOther) {
  Actor* hero1 = PlaceHero(0, 20.5f, 17.8f);
  Actor* hero2 = PlaceHero(1, 18.5f, 10.0f);
  EXPECT_TRUE(TryMove(hero1, 0.0f, 0.15f));    // 17.95
  EXPECT_FALSE(TryMove(hero1, 0.0f, 0.1f));    // 18.05
  hero1->y = 2.1f;
  EXPECT_FALSE(TryMove(hero1, 0.0f, -0.2f));   // 1.9
  EXPECT_TRUE(TryMove(hero1, 0.0f, -0.05f));
  // The rule binds hero 2 as well, and holds only while the other hero is in play.
  hero2->y = 10.0f;
  hero1->y = 17.8f;
  EXPECT_TRUE(TryMove(hero2, 0.0f, -0.1f));    // 9.9 from 17.8: 7.9 apart
  EXPECT_FALSE(TryMove(hero2, 0.0f, -0.2f));   // 9.7: 8.1 apart
  hero2->active = false;
  hero1->y = 17.8f;
  EXPECT_TRUE(TryMove(hero1, 0.0f, 2.0f));
}

TEST_F(MovementTest, StepsUpAreRefusedFromAThousandthOn) {
  struct { float neighbour; bool moves; } cases[] = {{5.0005f, true}, {5.5f, false}, {4.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.neighbour);
    MakeStage(30, 60, 5.0f);
    for (int row = 0; row < 30; ++row) SetCell(row, 21, c.neighbour);
    Actor* hero = PlaceHero(0, 20.5f, 5.5f);
    EXPECT_EQ(TryMove(hero, 0.5f, 0.0f), c.moves);
  }
}

TEST_F(MovementTest, SlideMoveFallsBackToOneAxis) {
  for (int row = 0; row < 30; ++row) SetCell(row, 21, 5.5f);   // a wall along x
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  EXPECT_TRUE(SlideMove(hero, 0.4f, 0.3f));
  EXPECT_FLOAT_EQ(hero->x, 20.5f);
  EXPECT_FLOAT_EQ(hero->y, 5.8f);
  SetCell(6, 20, 5.5f);   // and now one across y as well
  EXPECT_FALSE(SlideMove(hero, 0.4f, 0.3f));
  EXPECT_FLOAT_EQ(hero->y, 5.8f);
}

TEST_F(MovementTest, WalkingOffALedgeFallsThreeTenthsPerFrameOntoTheGround) {
  for (int row = 0; row < 30; ++row)
    for (int col = 0; col < 21; ++col) SetCell(row, col, 7.0f);
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  ASSERT_FLOAT_EQ(hero->z, 7.0f);
  ASSERT_TRUE(TryMove(hero, 1.0f, 0.0f));   // down is always allowed
  std::vector<float> heights;
  for (int frame = 0; frame < 8; ++frame) {
    FallOrSlide(hero);
    heights.push_back(hero->z);
  }
  for (int frame = 0; frame < 6; ++frame) EXPECT_NEAR(heights[frame], 7.0f - 0.3f * (frame + 1), 1e-5f);
  EXPECT_EQ(heights[6], 5.0f);   // clamped exactly onto the ground
  EXPECT_EQ(heights[7], 5.0f);
}

TEST_F(MovementTest, AnEnemysBodySupportsByItsState) {
  Actor* enemy = PlaceEnemy(2, KIND_RAIDER1, 20.5f, 5.5f);
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  hero->z = 6.75f;
  EXPECT_FLOAT_EQ(SupportUnder(hero, hero->x, hero->y, hero->radius), 6.75f);

  enemy->state = STATE_DOWN;   // knocked down, alive: a lying body
  EXPECT_FLOAT_EQ(SupportUnder(hero, hero->x, hero->y, hero->radius), 5.4375f);
  for (int frame = 0; frame < 5; ++frame) FallOrSlide(hero);   // 1.3125 at 0.3 a frame
  EXPECT_FLOAT_EQ(hero->z, 5.4375f);

  enemy->life = 0;             // dead enemies are no support at all
  EXPECT_FLOAT_EQ(SupportUnder(hero, hero->x, hero->y, hero->radius), 5.0f);

  // A dead hero lying down is still an obstacle of full height.
  Actor* fallen = PlaceHero(1, 22.5f, 5.5f);
  fallen->life = 0;
  fallen->state = STATE_DOWN;
  EXPECT_FLOAT_EQ(SupportAt(enemy, 22.5f, 5.5f), 6.75f);
  // An actor whose head is below another's feet walks under it.
  fallen->z = 7.0f;
  EXPECT_FLOAT_EQ(SupportAt(enemy, 22.5f, 5.5f), 5.0f);
}

TEST_F(MovementTest, AHeroOnAHeadSlidesOffAlongItsFacing) {
  PlaceEnemy(2, KIND_RAIDER1, 20.5f, 5.5f);
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  hero->z = 6.75f;
  hero->facing = 2;
  float x = hero->x;
  int frames = 0;
  while (hero->z == 6.75f && frames < 20) {
    FallOrSlide(hero);
    ++frames;
    if (hero->z == 6.75f) {
      EXPECT_NEAR(hero->x, x + 0.3f, 1e-5f);
      x = hero->x;
    }
    EXPECT_FLOAT_EQ(hero->y, 5.5f);
  }
  // Off once its footprint clears the enemy's and the margin (0.3 + 0.3 + 0.05).
  EXPECT_GT(hero->x - 20.5f, 0.65f);
  EXPECT_LT(hero->z, 6.75f);
  EXPECT_LE(frames, 4);
}

TEST_F(MovementTest, StepUpLiftsOntoSupportInsideTheBodyOnly) {
  for (int row = 0; row < 30; ++row) SetCell(row, 20, 6.5f);
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  hero->z = 5.0f;   // a ledge 1.5 up reaches into a body of 1.75
  StepUp(hero);
  EXPECT_FLOAT_EQ(hero->z, 6.5f);
  for (int row = 0; row < 30; ++row) SetCell(row, 20, 7.0f);
  hero->z = 5.0f;   // 2.0 up is above the head
  StepUp(hero);
  EXPECT_FLOAT_EQ(hero->z, 5.0f);
}

TEST_F(MovementTest, AJumpAtElevenAndAHalfRisesSixFramesToOneNinetyFive) {
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  hero->state = STATE_JUMP;
  hero->verticalSpeed = 11.5f;
  std::vector<float> rising;
  while (hero->verticalSpeed >= 0.0f) {
    rising.push_back(hero->verticalSpeed);
    EXPECT_FALSE(UpdateAirborne(hero));
  }
  const std::vector<float> expected = {11.5f, 9.5f, 7.5f, 5.5f, 3.5f, 1.5f};
  ASSERT_EQ(rising.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(rising[i], expected[i], 1e-4f);
  EXPECT_NEAR(hero->z, 5.0f + 1.95f, 1e-4f);
  int frames = 0;
  while (!UpdateAirborne(hero) && frames < 100) ++frames;
  EXPECT_EQ(hero->z, 5.0f);   // lands exactly on the ground
}

TEST_F(MovementTest, TheBlowCubeTouchesAtSeventyFourHundredthsNotSeventyFive) {
  Actor* hero = PlaceHero(0, 20.5f, 5.5f);
  struct { float offset; bool hits; } cases[] = {{0.74f, true}, {0.75f, false}, {-0.74f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    Actor* victim = PlaceEnemy(2, KIND_RAIDER1, 21.5f, 5.5f);
    const int before = victim->life;
    EXPECT_EQ(HitBox(hero, 21.5f - c.offset, 5.5f, 6.2f, 0.45f, 14), c.hits);
    EXPECT_EQ(victim->life < before, c.hits);
  }
  // Never the attacker itself, never the dead.
  Actor* victim = PlaceEnemy(2, KIND_RAIDER1, 21.5f, 5.5f);
  victim->life = 0;
  EXPECT_FALSE(HitBox(hero, 21.5f, 5.5f, 6.2f, 0.45f, 14));
  EXPECT_FALSE(HitBox(hero, 20.5f, 5.5f, 6.2f, 0.45f, 14));
}

TEST_F(MovementTest, ABlowHitsEveryoneItCoversInSlotOrder) {
  Actor* attacker = PlaceHero(0, 20.0f, 5.5f);
  Actor* otherHero = PlaceHero(1, 21.2f, 5.5f);
  Actor* first = PlaceEnemy(2, KIND_RAIDER1, 21.0f, 5.4f, 100);
  Actor* second = PlaceEnemy(3, KIND_RAIDER1, 21.1f, 5.6f, 100);
  // Each light hit draws one random number for its amount, so the slot order
  // decides which victim gets which draw.
  SeedGameRandom(&game.random, 7);
  const int r1 = RandomInt(), r2 = RandomInt(), r3 = RandomInt();
  ASSERT_NE(BlowAmount(30, r1), BlowAmount(30, r2));
  ASSERT_NE(BlowAmount(30, r2), BlowAmount(30, r3));
  SeedGameRandom(&game.random, 7);
  EXPECT_TRUE(HitBox(attacker, 21.0f, 5.5f, 6.2f, 0.45f, 30));
  EXPECT_EQ(otherHero->life, HERO_LIFE - BlowAmount(30, r1));
  EXPECT_EQ(first->life, 100 - BlowAmount(30, r2));
  EXPECT_EQ(second->life, 100 - BlowAmount(30, r3));
  EXPECT_EQ(attacker->score, BlowAmount(30, r1) + BlowAmount(30, r2) + BlowAmount(30, r3));
}

// Bodies in contact but not inside each other: what is under the mover and
// whether a step of 0.15 toward the other body is taken. Hero at 20.5, 5.5
// on ground 5 (head at 6.75); a raider of the same size beside, under or above.
TEST_F(MovementTest, BodiesInContactBlockAndCarryAsBefore) {
  struct BodyCase {
    const char* name;
    float heroZ;
    float dx, dy, otherZ;   // the raider, from the hero's feet
    int otherState;
    float support;          // SupportUnder at the hero's place
    bool stepsToward;       // TryMove(+0.15 along dx, or along x when dx is 0)
  };
  const BodyCase cases[] = {
      {"beside, just out of reach", 5.0f, 0.66f, 0.0f, 5.0f, STATE_STAND, 5.0f, false},
      {"beside on the y side", 5.0f, 0.0f, 0.66f, 5.0f, STATE_STAND, 5.0f, true},
      {"standing on its head", 6.75f, 0.0f, 0.0f, 5.0f, STATE_STAND, 6.75f, true},
      {"on its head, off to one side", 6.75f, 0.5f, 0.0f, 5.0f, STATE_STAND, 6.75f, true},
      {"on a lying body", 5.4375f, 0.0f, 0.0f, 5.0f, STATE_DOWN, 5.4375f, true},
      {"it stands on the hero's head", 5.0f, 0.0f, 0.0f, 6.75f, STATE_STAND, 8.5f, false},
      {"it hangs above the head", 5.0f, 0.0f, 0.0f, 6.76f, STATE_STAND, 5.0f, true},
  };
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Actor* other = PlaceEnemy(2, KIND_RAIDER1, 20.5f + c.dx, 5.5f + c.dy);
    other->z = c.otherZ;
    other->state = c.otherState;
    Actor* hero = PlaceHero(0, 20.5f, 5.5f);
    hero->z = c.heroZ;
    EXPECT_FLOAT_EQ(SupportUnder(hero, hero->x, hero->y, hero->radius), c.support);
    EXPECT_EQ(TryMove(hero, 0.15f, 0.0f), c.stepsToward);
  }
  // Landing from a jump: the fall goes below the head's top within the frame
  // and is still caught on it.
  Actor* other = PlaceEnemy(2, KIND_RAIDER1, 20.5f, 5.5f);
  Actor* hero = PlaceHero(0, 20.6f, 5.5f);
  hero->z = 7.1f;
  hero->state = STATE_JUMP;
  hero->verticalSpeed = -10.0f;
  EXPECT_TRUE(UpdateAirborne(hero));
  EXPECT_FLOAT_EQ(hero->z, other->z + other->height);
}

// A mover wider than the body it walks at: a knight's corners (0.36) or a big
// knight's (0.42) lie beyond a hero's reach (0.3 + 0.05) on the y axis when the
// two are nearly level in y, so a test of the corners alone let it walk in.
// Each steps 0.05 at a time toward the other, along x or along y, and must
// stop at contact: centres apart by the sum of the radii plus the margin.
TEST_F(MovementTest, BodiesStopAtContactWhateverTheirSizes) {
  struct SizeCase {
    const char* name;
    int moverKind, moverVariant;   // KIND_HERO for a hero
    int otherKind, otherVariant;
    float offset;                  // across the way of the move
    bool alongX;
  };
  const SizeCase cases[] = {
      {"big knight into a hero, level", KIND_KNIGHT, 1, KIND_HERO, 0, 0.0f, true},
      {"big knight into a hero, 0.06 off", KIND_KNIGHT, 1, KIND_HERO, 0, 0.06f, true},
      {"knight into a hero, level", KIND_KNIGHT, 0, KIND_HERO, 0, 0.0f, true},
      {"big knight into a hero across the band", KIND_KNIGHT, 1, KIND_HERO, 0, 0.03f, false},
      {"big knight into a raider", KIND_KNIGHT, 1, KIND_RAIDER1, 0, 0.0f, true},
      {"hero into a big knight", KIND_HERO, 0, KIND_KNIGHT, 1, 0.0f, true},
      {"raider into a raider", KIND_RAIDER2, 0, KIND_RAIDER1, 0, 0.0f, true},
  };
  auto place = [&](int slot, int kind, int variant, float x, float y) {
    if (kind == KIND_HERO) return PlaceHero(slot, x, y);
    Actor* a = PlaceEnemy(slot, kind, x, y);
    if (variant != 0) {
      SetUpEnemy(slot, kind, variant, 0, 0, a->life, a->damage);
      a->x = x;
      a->y = y;
      for (Model*& part : a->models) part = nullptr;
      a->models[PART_WEAPON] = &weaponModel;
      Settle(a);
    }
    return a;
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(actors, 0, sizeof(Actor) * ACTOR_COUNT);
    // A hero in slot 0, enemies in 2 and 3: the code tells heroes by slot.
    const bool moverIsHero = c.moverKind == KIND_HERO;
    Actor* other = place(c.otherKind == KIND_HERO ? 0 : 2, c.otherKind, c.otherVariant, 20.5f, 10.5f);
    const float startX = c.alongX ? 18.5f : 20.5f + c.offset;
    const float startY = c.alongX ? 10.5f + c.offset : 8.5f;
    Actor* mover = place(moverIsHero ? 0 : 3, c.moverKind, c.moverVariant, startX, startY);
    ASSERT_FLOAT_EQ(mover->z, other->z);
    for (int step = 0; step < 60; ++step) TryMove(mover, c.alongX ? 0.05f : 0.0f, c.alongX ? 0.0f : 0.05f);
    const float gap = c.alongX ? other->x - mover->x : other->y - mover->y;
    EXPECT_GE(gap, mover->radius + other->radius + SUPPORT_MARGIN - 0.05f);
    EXPECT_LT(gap, mover->radius + other->radius + SUPPORT_MARGIN + 0.05f);
  }
  // Two bodies of one size, a raider running at a standing hero (4.2 units a
  // second at 1/60 s): the step that reached contact used to leave them a
  // rounding error inside the distance at which a body counts as already
  // inside the other, and the next step walked it in, out of reach of
  // either's blow, for good.
  std::memset(actors, 0, sizeof(Actor) * ACTOR_COUNT);
  Actor* hero = PlaceHero(0, 16.2f, 10.9f);
  Actor* raider = PlaceEnemy(2, KIND_RAIDER1, 16.92f, 10.95f);
  for (int step = 0; step < 5; ++step) TryMove(raider, -0.07f, 0.0f);
  EXPECT_GE(raider->x - hero->x, 0.6f);
}

// A respawned hero put at the trailing wall by the camera's clamp, his
// partner within 0.6 of him: each footprint holds the other's corners. Both
// walk out within a second in every direction the wall leaves them, and once
// apart they block each other again.
TEST_F(MovementTest, BodiesPutIntoEachOtherWalkApartWithinASecond) {
  cameraX = 8.0f;   // trailing wall at 4
  struct { int control; float dx, dy; } directions[] = {
      {CONTROL_DOWN, 0, 1},   {CONTROL_DOWN_RIGHT, 1, 1}, {CONTROL_RIGHT, 1, 0},  {CONTROL_UP_RIGHT, 1, -1},
      {CONTROL_UP, 0, -1},    {CONTROL_UP_LEFT, -1, -1},  {CONTROL_LEFT, -1, 0},  {CONTROL_DOWN_LEFT, -1, 1},
  };
  for (int mover = 0; mover < 2; ++mover) {
    for (const auto& d : directions) {
      SCOPED_TRACE(testing::Message() << "hero " << mover + 1 << ", control " << d.control);
      Actor* respawned = PlaceHero(0, 2.5f, 9.5f);
      ClampToCamera(respawned);
      ASSERT_FLOAT_EQ(respawned->x, 4.3f);
      Actor* partner = PlaceHero(1, 4.75f, 9.8f);
      Actor* hero = mover == 0 ? respawned : partner;
      const float startX = hero->x, startY = hero->y;
      // The wall behind leaves the respawned hero nothing to the left.
      const float dx = mover == 0 && d.dx < 0 ? 0.0f : d.dx;
      if (dx == 0.0f && d.dy == 0.0f) continue;
      ResetControls();
      controlState[mover * CONTROLS_PER_PLAYER + d.control] = 2;
      for (int frame = 0; frame < 20; ++frame) {   // 1 s
        UpdateActor(&actors[0]);
        UpdateActor(&actors[1]);
      }
      // 3 units a second, stopped by nothing but the wall 0.45 behind the partner.
      if (dx != 0.0f) {
        EXPECT_GT(dx * (hero->x - startX), dx < 0.0f ? 0.25f : 0.5f);
      }
      if (d.dy != 0.0f) {
        EXPECT_GT(d.dy * (hero->y - startY), 0.5f);
      }
    }
  }
  // Apart, the old rule holds: walking back into the other stops at contact.
  Actor* first = PlaceHero(0, 4.3f, 9.5f);
  Actor* second = PlaceHero(1, 6.0f, 9.5f);
  ResetControls();
  controlState[CONTROLS_PER_PLAYER + CONTROL_LEFT] = 2;
  for (int frame = 0; frame < 20; ++frame) UpdateActor(second);
  EXPECT_LT(second->x, 5.2f);
  EXPECT_GT(second->x - first->x, first->radius + second->radius + SUPPORT_MARGIN);
}

}  // namespace
