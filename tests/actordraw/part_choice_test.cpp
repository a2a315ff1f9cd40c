// Which animation, key frame or time every part of an actor shows, and the
// effects and scale an actor is drawn with: no GL needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "actors/actor_draw.h"
#include "app/shared_assets.h"
#include "cast_fixture.h"
#include "scene/camera.h"

namespace {

// Gives a reference into LOOKS, so it stays good for the whole run. An unknown name is reported as
// a failure and answered with hero1, which lets the test go on to its other rows.
const Look& LookNamed(const char* name) {
  for (const Look& look : LOOKS)
    if (std::string(look.name) == name) return look;
  ADD_FAILURE() << "no look " << name;
  return LOOKS[0];
}

// Seconds from the first key frame to the point where a loop starts again: 4 frames of 0.1 s last
// 0.4 s.
float Length(const ModelAnimation& animation) { return animation.frameCount * animation.frameDuration; }

// What a part must show for a mode of the drawing table, worked out from the
// real model's frames without the code under test.
PartDraw Expected(const Actor* actor, int part, PartMode mode) {
  int a = actor->state;
  float t = actor->stateTime;
  // The blast shows the drink instead, 0.4 s further on, so 0.1 s of blast is 0.5 s of drink.
  if (a == STATE_BLAST) {
    a = STATE_DRINK;
    t += 0.4f;
  }
  // The bottle's model is not indexed by state: its animation is number 0, while the other parts
  // use the state's number.
  const int own = part == PART_POTION ? 0 : a;
  const ModelAnimation& animation = actor->models[part]->animations[own];
  switch (mode) {
    case PART_MODE_FIRST:
      return PartDraw{true, own, true, 0, 0.0f};
    case PART_MODE_HOLD: {
      const int last = animation.frameCount - 1;
      // A held part keeps the body's frame time and not its own. With a last frame of 4 and 0.1 s
      // a frame, it plays by time up to 0.4 s and from then on shows key frame 4.
      const float d = actor->models[PART_BODY]->animations[a].frameDuration;
      if (t >= last * d) return PartDraw{true, own, true, last, 0.0f};
      return PartDraw{true, own, false, 0, t};
    }
    case PART_MODE_LOOP:
      break;
  }
  // Whole lengths are taken off: with a length of 0.4 s, 7.3 s holds 18 of them and leaves 0.1 s.
  const float length = Length(animation);
  return PartDraw{true, own, false, 0, t - std::floor(t / length) * length};
}

class PartChoice : public CastTest {};

TEST_F(PartChoice, EachPartFollowsItsModeForTheKind) {
  const PartMode F = PART_MODE_FIRST, L = PART_MODE_LOOP, H = PART_MODE_HOLD;
  // Several rows tell the kinds apart: walking, a hero's head loops while a raider's keeps its
  // first frame; in STATE_ATTACK1 the hero's body is held, while the knight's stays on the first
  // frame and its weapon is held. Long times such as 9 and 30 s bring a held part to its last
  // frame when its animation is shorter than that.
  const struct {
    const char* look;
    int state;
    float time;   // stateTime, seconds
    int part;
    PartMode mode;
  } cases[] = {
      {"hero1", STATE_STAND, 0.3f, PART_BODY, F},
      {"hero1", STATE_STAND, 0.3f, PART_HEAD, L},
      {"hero1", STATE_WALK, 0.2f, PART_HEAD, L},
      {"raider1a", STATE_WALK, 0.2f, PART_HEAD, F},
      {"raider2a", STATE_WALK, 0.2f, PART_HEAD, F},
      {"raider2a", STATE_WALK, 0.2f, PART_HELMET, F},
      {"knight", STATE_WALK, 0.2f, PART_HELMET, L},
      {"knight", STATE_WALK, 0.2f, PART_HEAD, L},
      {"hero1", STATE_DOWN, 5.0f, PART_BODY, H},
      {"hero1", STATE_DOWN, 0.0f, PART_WEAPON, H},
      {"hero1", STATE_ATTACK1, 0.05f, PART_BODY, H},
      {"knight", STATE_ATTACK1, 0.05f, PART_BODY, F},
      {"knight", STATE_ATTACK1, 0.05f, PART_HEAD, F},
      {"knight", STATE_ATTACK1, 0.05f, PART_HELMET, F},
      {"knight", STATE_ATTACK1, 0.05f, PART_WEAPON, H},
      {"knight", STATE_ATTACK1, 9.0f, PART_SHIELD, H},
      {"raider2b", STATE_ATTACK1, 0.05f, PART_HELMET, H},
      {"hero2", STATE_HURT, 0.1f, PART_WEAPON, F},
      {"hero1", STATE_JUMP, 0.1f, PART_BODY, H},
      {"hero1", STATE_JUMP, 0.1f, PART_HEAD, F},
      {"knight", STATE_JUMP, 7.3f, PART_SHIELD, L},     // loops in a state that does not
      {"bigknight", STATE_LEAP, 3.1f, PART_SHIELD, L},
      {"bigknight", STATE_LEAP, 0.1f, PART_HELMET, H},
      {"hero1", STATE_ATTACK3, 0.1f, PART_RIGHT_HAND, H},
      {"hero1", STATE_JUMP_ATTACK, 0.1f, PART_BODY, F},
      {"hero1", STATE_JUMP_ATTACK, 0.1f, PART_LEFT_HAND, H},
      {"hero1", STATE_DRINK, 0.2f, PART_BODY, F},
      {"hero1", STATE_DRINK, 0.2f, PART_HEAD, H},
      {"hero1", STATE_DRINK, 0.2f, PART_LEFT_HAND, F},
      {"hero1", STATE_DRINK, 0.2f, PART_RIGHT_HAND, H},
      {"hero1", STATE_DRINK, 0.2f, PART_WEAPON, F},
      {"hero1", STATE_DRINK, 0.2f, PART_POTION, H},
      {"hero1", STATE_DRINK, 30.0f, PART_POTION, H},
      {"hero2", STATE_BLAST, 0.1f, PART_BODY, F},
      {"hero2", STATE_BLAST, 0.1f, PART_HEAD, H},
      {"hero2", STATE_BLAST, 0.1f, PART_POTION, H},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.look << " state " << c.state << " time " << c.time << " part " << c.part);
    Actor* actor = Place(LookNamed(c.look), 5, 10, 10, 5);
    actor->state = c.state;
    actor->stateTime = c.time;
    const PartDraw want = Expected(actor, c.part, c.mode);
    const PartDraw got = ChoosePartDraw(actor, c.part);
    ASSERT_TRUE(got.draw);
    EXPECT_EQ(got.animation, want.animation);
    EXPECT_EQ(got.keyFrame, want.keyFrame);
    if (want.keyFrame) {
      EXPECT_EQ(got.frame, want.frame);
    } else {
      EXPECT_NEAR(got.time, want.time, 1e-4f);
    }
    EXPECT_EQ(actor->stateTime, c.time) << "the actor's own clock must not be wrapped";
  }
}

TEST_F(PartChoice, TheBlastShowsTheDrinkFourTenthsLater) {
  Actor* hero = Place(LOOKS[0], 0, 10, 10, 5);
  hero->state = STATE_BLAST;
  hero->stateTime = 0.1f;
  int animation = -1;
  float time = -1.0f;
  ActorAnimation(hero, &animation, &time);
  EXPECT_EQ(animation, STATE_DRINK);
  EXPECT_FLOAT_EQ(time, 0.5f);
  EXPECT_TRUE(ChoosePartDraw(hero, PART_POTION).draw);
  // Outside the drink and the blast the bottle is put away.
  for (int state : {STATE_STAND, STATE_ATTACK1, STATE_JUMP, STATE_DOWN}) {
    hero->state = state;
    EXPECT_FALSE(ChoosePartDraw(hero, PART_POTION).draw) << "state " << state;
  }
}

// Every look in every state at the start, the middle, the end and far past
// the end of its animation: a part is drawn exactly when its model has the
// animation, and never with a frame or a time outside that animation.
TEST_F(PartChoice, NoPartIsEverDrawnOutsideItsAnimation) {
  int drawn = 0;
  for (const Look& look : LOOKS) {
    for (int state = 0; state < ACTOR_STATE_COUNT; ++state) {
      Actor* actor = Place(look, 7, 10, 10, 5);
      const int a = state == STATE_BLAST ? STATE_DRINK : state;
      const Model* weapon = actor->models[PART_WEAPON];
      // A state the weapon has no animation for gets a length of 1 s, so the times below still
      // spread out and the other parts are still tried.
      const float length = a < weapon->animationCount ? Length(weapon->animations[a]) : 1.0f;
      for (float time : {0.0f, 0.5f * length, 0.999f * length, length, 3.3f * length, 1000.0f}) {
        actor->state = state;
        actor->stateTime = time;
        for (int part = 0; part < ACTOR_PART_COUNT; ++part) {
          SCOPED_TRACE(testing::Message() << look.name << " state " << state << " time " << time << " part " << part);
          const Model* model = actor->models[part];
          const PartDraw got = ChoosePartDraw(actor, part);
          const int own = part == PART_POTION ? 0 : a;
          // A part shows when it has a model, the model has the animation, and that has frames;
          // the bottle also needs the drink, which takes in the blast since a is already changed.
          const bool shown = model && own < model->animationCount && model->animations[own].frameCount > 0 &&
                             (part != PART_POTION || a == STATE_DRINK);
          ASSERT_EQ(got.draw, shown);
          if (!got.draw) continue;
          ++drawn;
          const ModelAnimation& animation = model->animations[got.animation];
          EXPECT_EQ(got.animation, own);
          if (got.keyFrame) {
            EXPECT_GE(got.frame, 0);
            EXPECT_LT(got.frame, animation.frameCount);
          } else {
            // The end is outside: a time equal to the length must have come round to 0 or be given
            // as a key frame.
            EXPECT_GE(got.time, 0.0f);
            EXPECT_LT(got.time, Length(animation));
          }
        }
        EXPECT_EQ(actor->stateTime, time);
      }
    }
  }
  // Keeps the test from passing because nothing was drawn and so nothing checked.
  EXPECT_GT(drawn, 1000);
}

// Hand-made parts with awkward animations in place of the real ones.
class OddModels : public CastTest {
 protected:
  // Thirteen animations of one 0.1 s frame, all sharing frame_, whose arrays stay null since the
  // choice of a part needs no vertices. model_ points into animations_, so tests change its
  // elements in place; growing the vector could leave the pointer dangling.
  void SetUp() override {
    CastTest::SetUp();
    frame_.positions = nullptr;
    frame_.normals = nullptr;
    animations_.assign(13, ModelAnimation{0.1f, 1, &frame_});
    model_ = Model{0, 0, 13, nullptr, animations_.data(), nullptr};
  }
  ModelFrame frame_{};
  std::vector<ModelAnimation> animations_;
  Model model_{};
};

// With one key frame the last is number 0 and its hold begins at 0 * duration = 0 s, so the part
// is at rest at every time tried, 0 included.
TEST_F(OddModels, AHeldPartWithOneKeyFrameShowsItFromTheStart) {
  Actor* knight = Place(LookNamed("knight"), 3, 10, 10, 5);
  knight->models[PART_WEAPON] = &model_;
  knight->state = STATE_DOWN;
  for (float time : {0.0f, 0.01f, 2.0f}) {
    knight->stateTime = time;
    const PartDraw got = ChoosePartDraw(knight, PART_WEAPON);
    EXPECT_TRUE(got.draw && got.keyFrame && got.frame == 0) << "time " << time;
  }
}

TEST_F(OddModels, ALoopOfNoLengthShowsItsFirstFrame) {
  Actor* knight = Place(LookNamed("knight"), 3, 10, 10, 5);
  knight->models[PART_SHIELD] = &model_;
  knight->state = STATE_JUMP;   // the shield loops here
  // The lengths are 0, -1.5, infinity and 0 s. Wrapping 12.5 s by them would divide by zero, go
  // negative or multiply 0 by infinity, so the first frame is wanted instead; with no frames at
  // all there is nothing to show and the part is not drawn.
  const struct {
    float duration;   // seconds per key frame of the odd animation
    int frames;
  } odd[] = {{0.0f, 3}, {-0.5f, 3}, {INFINITY, 2}, {0.1f, 0}};
  for (const auto& o : odd) {
    animations_[STATE_JUMP].frameDuration = o.duration;
    animations_[STATE_JUMP].frameCount = o.frames;
    knight->stateTime = 12.5f;
    const PartDraw got = ChoosePartDraw(knight, PART_SHIELD);
    SCOPED_TRACE(testing::Message() << "duration " << o.duration << " frames " << o.frames);
    if (o.frames == 0) {
      EXPECT_FALSE(got.draw);
    } else {
      EXPECT_TRUE(got.draw && got.keyFrame && got.frame == 0);
    }
  }
}

TEST_F(OddModels, AFarLoopTimeComesBackIntoRange) {
  Actor* knight = Place(LookNamed("knight"), 3, 10, 10, 5);
  knight->models[PART_SHIELD] = &model_;
  knight->state = STATE_JUMP;
  animations_[STATE_JUMP] = ModelAnimation{0.1f, 4, &frame_};
  // Near 1e7 a float moves in steps of 1 s, far coarser than the 0.4 s loop; 3.3e38 / 0.4 is
  // beyond the largest float; -2.25 s comes round to 0.15 s when rounded down, where rounding
  // toward zero would give -0.25 s.
  for (float time : {1e7f, 3.3e38f, -2.25f}) {
    knight->stateTime = time;
    const PartDraw got = ChoosePartDraw(knight, PART_SHIELD);
    ASSERT_TRUE(got.draw) << time;
    if (!got.keyFrame) {
      EXPECT_GE(got.time, 0.0f) << time;
      EXPECT_LT(got.time, 0.4f) << time;
    }
  }
}

class Effects : public CastTest {};

TEST_F(Effects, MaterialAndBlendingFollowLifeProtectionAndSkin) {
  // Sinking fits two straight lines from 3 s on: 0.25 units a second and an alpha of 1 - 0.87 *
  // (time - 3). At 3.5 s that is 0.125 and 0.565, at 4 s 0.25 and 0.13. The ghost's own half
  // multiplies in (0.565 * 0.5 = 0.2825), and low detail darkens the colour instead (0.8 * 0.565 =
  // 0.452). At 2.9 s nothing has begun.
  const struct {
    const char* look;
    int life;
    bool invulnerable;
    float time;   // stateTime, seconds
    bool highDetails;
    bool applies, blend;
    float colour, alpha;   // front diffuse while drawn
    float sink;            // units below the feet
  } cases[] = {
      {"raider1a", 0, false, 3.5f, true, true, true, 0.8f, 0.565f, 0.125f},
      {"raider1a", 0, false, 3.5f, false, true, false, 0.452f, 1.0f, 0.125f},
      {"raider1a", -3, false, 2.9f, true, false, false, 0.8f, 1.0f, 0.0f},
      {"raider1a", 40, false, 5.0f, true, false, false, 0.8f, 1.0f, 0.0f},   // alive: never sinks
      {"ghost", 0, false, 3.5f, true, true, true, 0.8f, 0.2825f, 0.125f},
      {"ghost", 0, false, 3.5f, false, true, false, 0.452f, 1.0f, 0.125f},
      {"ghost", 50, false, 0.0f, true, true, true, 0.8f, 0.5f, 0.0f},
      {"ghost", 50, false, 0.0f, false, false, false, 0.8f, 1.0f, 0.0f},
      {"raider2c", 50, false, 0.0f, true, true, true, 0.8f, 0.5f, 0.0f},   // borrows the ghost's skin
      {"hero1", 150, true, 0.2f, true, true, true, 0.8f, 0.33f, 0.0f},
      {"hero2", 150, true, 0.2f, false, true, false, 0.33f, 1.0f, 0.0f},
      {"hero1", 0, true, 4.0f, true, true, true, 0.8f, 0.13f, 0.25f},   // sinking wins over protection
      {"knight", 60, false, 0.0f, true, false, false, 0.8f, 1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.look << " life " << c.life << " time " << c.time << " high " << c.highDetails);
    Actor* actor = Place(LookNamed(c.look), 4, 10, 10, 5);
    actor->life = c.life;
    actor->invulnerable = c.invulnerable;
    actor->state = c.life <= 0 ? STATE_DOWN : STATE_STAND;
    actor->stateTime = c.time;
    const ActorEffect effect = ChooseActorEffect(actor, c.highDetails);
    EXPECT_EQ(effect.applies, c.applies);
    EXPECT_EQ(effect.blend, c.blend);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(effect.diffuse[k], c.colour, 1e-5f);
    EXPECT_NEAR(effect.diffuse[3], c.alpha, 1e-5f);
    EXPECT_NEAR(effect.sink, c.sink, 1e-5f);
  }
}

TEST_F(Effects, SkinsAreRecognisedByIdentityNotByValue) {
  Actor* ghost = Place(LookNamed("ghost"), 4, 10, 10, 5);
  EXPECT_TRUE(HasGhostSkin(ghost));
  // A copy of the same texture name elsewhere is not the ghost's skin.
  static unsigned int copy;
  // copy holds the same texture number at another address, and the address is what counts. It is
  // static because the roster slot still points at it after the test ends.
  copy = *ghost->textures[SKIN_BODY];
  ghost->textures[SKIN_BODY] = &copy;
  EXPECT_FALSE(HasGhostSkin(ghost));
  EXPECT_FALSE(ChooseActorEffect(ghost, true).applies);
}

TEST_F(Effects, KnightsAreDrawnLargerByTheirSkin) {
  const struct {
    const char* look;
    float scale;
  } cases[] = {{"hero1", 1.0f}, {"raider1a", 1.0f}, {"ghost", 1.0f}, {"raider2b", 1.0f},
               {"knight", 1.2f}, {"bigknight", 1.4f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(ActorDrawScale(Place(LookNamed(c.look), 6, 1, 1, 5)), c.scale) << c.look;
  // The big knight's sizes were made for the scale it is drawn at.
  Actor* big = Place(LookNamed("bigknight"), 6, 1, 1, 5);
  // 0.3 is the radius at scale 1, so the big knight's comes to 0.3 * 1.4 = 0.42.
  EXPECT_NEAR(big->radius, 0.3f * ActorDrawScale(big), 1e-5f);
}

// Only a body lying across the edge of the picture is drawn turned, and then
// so that it fits; play's facing is never touched.
TEST_F(Effects, ALyingBodyAtThePicturesEdgeIsTurnedIntoIt) {
  // With the camera at 20, x = 16.31 is 3.69 units to its left; 26 is 6 units to its right, the
  // row of the enemy that stays unturned.
  cameraX = 20.0f;
  const struct {
    const char* name;
    int slot;
    float x;
    int state;
    int life;
    bool turned;
  } cases[] = {
      {"lying in the middle", 0, 20.0f, STATE_DOWN, 50, false},
      {"standing at the edge", 0, 16.31f, STATE_STAND, 50, false},
      {"lying at the left edge", 0, 16.31f, STATE_DOWN, 50, true},
      {"getting up there", 0, 16.31f, STATE_GET_UP, 50, true},
      {"a dead hero there", 0, 16.31f, STATE_DOWN, -3, true},
      {"a dead enemy, left behind", 4, 16.31f, STATE_DOWN, -3, false},
      {"an enemy still coming in", 4, 26.0f, STATE_DOWN, 50, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Actor* a = Place(LookNamed(c.slot == 0 ? "hero1" : "raider1a"), c.slot, c.x, 10, 5);
    a->state = c.state;
    a->life = c.life;
    a->facing = 2;   // struck from the right: the body falls toward the left edge
    const int drawn = DrawnFacing(a);
    EXPECT_EQ(a->facing, 2);
    EXPECT_EQ(drawn != 2, c.turned) << "drawn at " << drawn;
    if (c.turned) {
      // facing counts eighths of a turn, and the body lies opposite to it: at 2 the sine is 1 and
      // the head is height + margin to the left of the feet.
      const float head = a->x - std::sin(drawn * 3.14159265f / 4.0f) * (a->height + LYING_REACH_MARGIN);
      // Whichever of feet and head is further left must stay inside the left edge, the radius
      // included.
      EXPECT_GE(std::min(a->x, head) - a->radius, cameraX - LYING_VIEW_HALF);
      // Of the eight facings, a cosine above 0 leaves 7, 0 and 1.
      EXPECT_GT(std::cos(drawn * 3.14159265f / 4.0f), 0.0f) << "laid away from the eye";
    }
    a->active = false;
  }
}

}  // namespace
