// Drawing's blend between the last two steps, pose by pose.
#include <gtest/gtest.h>

#include "scene/interpolation.h"

namespace {

// At blend 0.25 the walk gives x = 10.0 + 0.25 * 0.4 = 10.1 and a clock of 0.20 + 0.25 * 0.10 =
// 0.225. A clock that ran backwards is not blended: the wrapped loop would show 0.1625, a moment
// in neither step, so it takes 0.05. A long jump or a newly filled slot takes its place from the
// last step as well.
TEST(Interpolation, APoseBlendsWhereMotionIsSmoothAndShowsTheLastStepWhereItIsNot) {
  const ActorPose walking = {true, STATE_WALK, 2, 10.0f, 5.0f, 4.0f, 0.20f};
  struct Case {
    const char* name;
    ActorPose previous, last;
    float x, z, stateTime;   // drawn at blend 0.25
  };
  const Case cases[] = {
      {"a walk", walking, {true, STATE_WALK, 2, 10.4f, 5.0f, 4.0f, 0.30f}, 10.1f, 4.0f, 0.225f},
      {"a fall", walking, {true, STATE_WALK, 2, 10.0f, 5.0f, 3.2f, 0.30f}, 10.0f, 3.8f, 0.225f},
      {"a new state: its clock starts from the last step", walking,
       {true, STATE_RUN, 2, 10.4f, 5.0f, 4.0f, 0.01f}, 10.1f, 4.0f, 0.01f},
      {"a loop that wrapped", walking, {true, STATE_WALK, 2, 10.4f, 5.0f, 4.0f, 0.05f}, 10.1f, 4.0f, 0.05f},
      {"a respawn far away", walking, {true, STATE_STAND, 2, 30.0f, 5.0f, 9.0f, 0.0f}, 30.0f, 9.0f, 0.0f},
      {"a slot just filled", {false, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f}, walking, 10.0f, 4.0f, 0.20f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ActorPose pose = BlendPose(c.previous, c.last, 0.25f);
    EXPECT_FLOAT_EQ(pose.x, c.x);
    EXPECT_FLOAT_EQ(pose.z, c.z);
    EXPECT_FLOAT_EQ(pose.stateTime, c.stateTime);
    EXPECT_EQ(pose.state, c.last.state);
    EXPECT_EQ(BlendPose(c.previous, c.last, 1.0f).x, c.last.x);   // blend 1 is the last step itself
  }
}

// A facing is 45 degrees. From 7 to 0 is one step up, 315 + 22.5 = 337.5, not back through 157.5.
// From 0 to 7 gives -22.5, so results may lie outside 0 to 360. An exact half turn, 2 to 6, goes
// upwards through 180.
TEST(Interpolation, AFacingTurnsTheShortWayRound) {
  const struct {
    int32_t previous, last;
    float degrees;   // at blend 0.5
  } cases[] = {{2, 2, 90.0f}, {2, 3, 112.5f}, {7, 0, 337.5f}, {0, 7, -22.5f}, {2, 6, 180.0f}, {1, 4, 112.5f}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(BlendFacingDegrees(c.previous, c.last, 0.5f), c.degrees) << c.previous << " to " << c.last;
}

}  // namespace
