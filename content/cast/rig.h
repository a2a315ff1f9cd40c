// The skeleton every actor kind shares: bones with parents and rest offsets,
// poses as joint rotations, and the world transform of each bone in a pose.
#pragma once

#include <array>

#include "content/cast/cast_math.h"

enum Bone {
  BONE_ROOT,        // at the middle of the feet
  BONE_PELVIS,
  BONE_SPINE,
  BONE_CHEST,
  BONE_NECK,
  BONE_HEAD,
  BONE_UPPER_ARM_R,
  BONE_FOREARM_R,
  BONE_HAND_R,
  BONE_UPPER_ARM_L,
  BONE_FOREARM_L,
  BONE_HAND_L,
  BONE_THIGH_R,
  BONE_SHIN_R,
  BONE_FOOT_R,
  BONE_THIGH_L,
  BONE_SHIN_L,
  BONE_FOOT_L,
  BONE_COUNT
};

// The game's y/z exchange mirrors every model, so the figure's right side is
// modelled at -x: that way the right hand shows as the right hand on screen.
constexpr float RIGHT_X = -1.0f;
constexpr float LEFT_X = 1.0f;

// Rest lengths, metres (z up, facing +y).
constexpr float PELVIS_HEIGHT = 0.93f;
constexpr float THIGH_LENGTH = 0.42f;
constexpr float SHIN_LENGTH = 0.41f;
constexpr float ANKLE_HEIGHT = 0.075f;     // ankle above the sole
constexpr float UPPER_ARM_LENGTH = 0.28f;
constexpr float FOREARM_LENGTH = 0.25f;
constexpr float HIP_WIDTH = 0.095f;        // hip joint off the middle
constexpr float SHOULDER_WIDTH = 0.2f;     // shoulder joint off the middle

struct BoneInfo {
  int parent;    // -1 for the root
  Vec3 offset;   // joint position in the parent's space at rest
};
extern const std::array<BoneInfo, BONE_COUNT> BONES;

struct Pose {
  std::array<Vec3, BONE_COUNT> rotation{};   // degrees, x pitch then y roll then z yaw
  Vec3 rootPosition;                          // metres, the whole figure's shift
};

using BoneTransforms = std::array<Xform, BONE_COUNT>;
BoneTransforms PoseBones(const Pose& pose);

Pose LerpPose(const Pose& a, const Pose& b, float w);

// Sets thigh and shin pitch so that the ankle of one leg reaches target
// (model space, only its y and z are used); out of reach the leg stretches.
void SolveLeg(Pose& pose, bool right, Vec3 ankleTarget);

// Sets the upper arm (pitch and yaw) and the elbow so that the wrist of one
// arm reaches target (model space); the elbow bends forward and up.
void SolveArm(Pose& pose, bool right, Vec3 wristTarget);
// Turns the hand so that its grip axis (+y, where a blade points) runs along
// direction (model space).
void AimHand(Pose& pose, bool right, Vec3 direction);

// Where a point given in a bone's space is in model space for a pose.
Vec3 BonePoint(const Pose& pose, int bone, Vec3 local);
