// Every animation of every kind: key poses, frame counts and frame durations.
#pragma once

#include <vector>

#include "content/cast/cast.h"
#include "content/cast/rig.h"

struct FramePose {
  Pose pose;
  bool footIk = false;   // place the ankles at the targets below
  Vec3 ankleRight, ankleLeft;
  // Optional arm targets, [0] right and [1] left: the wrist's place and the
  // direction of the grip axis (where a held blade points).
  bool reach[2] = {false, false};
  Vec3 wrist[2];
  bool aim[2] = {false, false};
  Vec3 grip[2];
};

struct AnimationPlan {
  float frameDuration = 0.1f;     // seconds per key frame
  std::vector<FramePose> frames;
  unsigned heldBones = 0;         // bits of bones kept at frame 0 in every frame
  bool grounded = false;          // shift each frame so the lowest point of the figure is on the floor
  int weaponBone = BONE_HAND_R;   // the hand that carries the weapon
};

constexpr unsigned BoneBit(int bone) { return 1u << bone; }

// The poses of one animation of one kind, before holding bones and solving legs.
AnimationPlan PlanAnimation(CastKind kind, int animation);
// Bones held at their first-frame pose so that parts drawn at different
// frames (first frame, loop, hold) still meet.
unsigned HeldBones(CastKind kind, int animation);
// Holds bones, solves the legs and returns one pose per key frame.
std::vector<Pose> ResolveFrames(const AnimationPlan& plan);
