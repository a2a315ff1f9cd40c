// The cast's rig under the game's part modes: wherever two parts meet, the
// joint they share is at one place, whichever frame each part is drawn at.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actors/actor.h"
#include "actors/actor_draw.h"
#include "content/cast/poses.h"
#include "content/cast/rig.h"

namespace {

// Frame counts and durations of one kind, as a model record carries them.
struct Timing {
  std::vector<ModelAnimation> animations;
  Model model{};
};

Timing TimingOf(CastKind kind, bool potion) {
  Timing t;
  for (int a = 0; a < CastAnimationCount(kind); ++a) {
    AnimationPlan plan = PlanAnimation(kind, potion ? 12 : a);
    t.animations.push_back({plan.frameDuration, static_cast<int32_t>(plan.frames.size()), nullptr});
  }
  t.model.animationCount = static_cast<int32_t>(t.animations.size());
  t.model.animations = t.animations.data();
  return t;
}

// A point carried by a part, blended between key frames exactly as the
// drawing blends the part's vertices.
Vec3 Carried(const std::vector<BoneTransforms>& frames, int bone, const PartDraw& d, float duration) {
  if (d.keyFrame) return frames[d.frame][bone].t;
  float q = d.time / duration;
  int i0 = static_cast<int>(q);
  int i1 = i0 + 1 == static_cast<int>(frames.size()) ? 0 : i0 + 1;
  return Lerp(frames[i0][bone].t, frames[i1][bone].t, q - i0);
}

// The longest a state lasts in play: the loops are wrapped to one cycle, the
// timed states end on their clocks, an attack at its blow, a fall or a lie
// on the ground may go on.
float LongestStay(const AnimationPlan& plan, int state) {
  const float length = (plan.frames.size() - 1) * plan.frameDuration;
  switch (state) {
    case 0: case 1: case 2: return plan.frames.size() * plan.frameDuration;
    case 3: return 8.0f;
    case 4: return length;
    case 5: return 0.41f;
    case 8: return 0.3f;
    case 9: return 6.0f;
    case 12: return 0.4f;
    case 13: return 0.5f;
    default: return 1.25f * length;
  }
}

struct Joint {
  int child, parent;   // parts
  int bone;            // the joint's bone: its origin is shared by both parts
};

TEST(CastRig, JointsMeetUnderEveryPartMode) {
  for (int k = 0; k < CAST_KIND_COUNT; ++k) {
    CastKind kind = static_cast<CastKind>(k);
    Timing timing = TimingOf(kind, false), potionTiming = TimingOf(kind, true);
    const int states = kind == CAST_HERO ? 14 : CastAnimationCount(kind);
    for (int state = 0; state < states; ++state) {
      const int drawn = state == 13 ? 12 : state;   // the blast is drawn as the drink
      AnimationPlan plan = PlanAnimation(kind, drawn);
      std::vector<BoneTransforms> frames;
      for (const Pose& pose : ResolveFrames(plan)) frames.push_back(PoseBones(pose));
      const int weaponHand = drawn == 12 ? CAST_HAND_LEFT : CAST_HAND_RIGHT;
      const int grip = drawn == 12 ? BONE_HAND_L : BONE_HAND_R;
      std::vector<Joint> joints = {{CAST_HEAD, CAST_BODY, BONE_NECK},
                                   {CAST_HAND_RIGHT, CAST_BODY, BONE_UPPER_ARM_R},
                                   {CAST_HAND_LEFT, CAST_BODY, BONE_UPPER_ARM_L},
                                   {CAST_WEAPON, weaponHand, grip}};
      if (CastPartFile(kind, CAST_HELMET)) joints.push_back({CAST_HELMET, CAST_HEAD, BONE_HEAD});
      if (CastPartFile(kind, CAST_SHIELD)) joints.push_back({CAST_SHIELD, CAST_HAND_LEFT, BONE_FOREARM_L});
      if (drawn == 12 && CastPartFile(kind, CAST_POTION)) joints.push_back({CAST_POTION, CAST_HAND_RIGHT, BONE_HAND_R});
      const float longest = LongestStay(PlanAnimation(kind, state), state);
      // An actor record whose parts carry this kind's frame counts and durations.
      Actor actor{};
      actor.kind = kind;   // the cast's kinds are numbered as the game's
      actor.state = state;
      for (int p = 0; p < ACTOR_PART_COUNT; ++p)
        if (CastPartFile(kind, static_cast<CastPart>(p))) actor.models[p] = p == CAST_POTION ? &potionTiming.model : &timing.model;
      for (int s = 0; s <= 60; ++s) {
        float t = longest * s / 60.0f * 0.9999f;
        actor.stateTime = t;
        auto where = [&](int part, int bone) {
          PartDraw d = ChoosePartDraw(&actor, part);
          EXPECT_TRUE(d.draw) << CastPartFile(kind, static_cast<CastPart>(part)) << " state " << state;
          return Carried(frames, bone, d, plan.frameDuration);
        };
        for (const Joint& j : joints) {
          Vec3 gap = where(j.child, j.bone) - where(j.parent, j.bone);
          EXPECT_LT(Length(gap), 0.01f) << CastKindFolder(kind) << " " << CastPartFile(kind, static_cast<CastPart>(j.child))
                                        << " leaves " << CastPartFile(kind, static_cast<CastPart>(j.parent))
                                        << " in state " << state << " at " << t << " s";
        }
      }
    }
  }
}

// The legs reach where they are sent, knees forward, soles level.
TEST(CastRig, LegsReachTheirTargets) {
  struct Case {
    float y, z;
  };
  const Case cases[] = {{0.0f, 0.075f}, {0.3f, 0.075f}, {-0.35f, 0.2f}, {0.1f, 0.45f}};
  for (const Case& c : cases) {
    for (bool right : {true, false}) {
      Pose pose;
      pose.rootPosition = {0, 0, -0.08f};
      Vec3 target{0, c.y, c.z};
      SolveLeg(pose, right, target);
      BoneTransforms world = PoseBones(pose);
      const int foot = right ? BONE_FOOT_R : BONE_FOOT_L;
      EXPECT_NEAR(world[foot].t.y, c.y, 1e-3f) << c.y << " " << c.z;
      EXPECT_NEAR(world[foot].t.z, c.z, 1e-3f) << c.y << " " << c.z;
      EXPECT_LE(pose.rotation[right ? BONE_SHIN_R : BONE_SHIN_L].x, 0.0f);   // knee bends forward
      EXPECT_NEAR(world[foot].r[2][2], 1.0f, 1e-3f);                          // sole level
    }
  }
}

}  // namespace
