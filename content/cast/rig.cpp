#include "content/cast/rig.h"

#include <algorithm>
#include <cmath>

const std::array<BoneInfo, BONE_COUNT> BONES = {{
    {-1, {0, 0, 0}},                                             // root
    {BONE_ROOT, {0, 0, PELVIS_HEIGHT}},                          // pelvis
    {BONE_PELVIS, {0, 0, 0.1f}},                                 // spine
    {BONE_SPINE, {0, 0, 0.2f}},                                  // chest
    {BONE_CHEST, {0, 0.0f, 0.24f}},                              // neck
    {BONE_NECK, {0, 0.01f, 0.07f}},                              // head
    {BONE_CHEST, {RIGHT_X * SHOULDER_WIDTH, 0, 0.19f}},          // upper arm R
    {BONE_UPPER_ARM_R, {0, 0, -UPPER_ARM_LENGTH}},               // forearm R
    {BONE_FOREARM_R, {0, 0, -FOREARM_LENGTH}},                   // hand R
    {BONE_CHEST, {LEFT_X * SHOULDER_WIDTH, 0, 0.19f}},           // upper arm L
    {BONE_UPPER_ARM_L, {0, 0, -UPPER_ARM_LENGTH}},               // forearm L
    {BONE_FOREARM_L, {0, 0, -FOREARM_LENGTH}},                   // hand L
    {BONE_PELVIS, {RIGHT_X * HIP_WIDTH, 0, -0.04f}},             // thigh R
    {BONE_THIGH_R, {0, 0, -THIGH_LENGTH}},                       // shin R
    {BONE_SHIN_R, {0, 0, -SHIN_LENGTH}},                         // foot R (ankle)
    {BONE_PELVIS, {LEFT_X * HIP_WIDTH, 0, -0.04f}},              // thigh L
    {BONE_THIGH_L, {0, 0, -THIGH_LENGTH}},                       // shin L
    {BONE_SHIN_L, {0, 0, -SHIN_LENGTH}},                         // foot L
}};

BoneTransforms PoseBones(const Pose& pose) {
  BoneTransforms world;
  for (int b = 0; b < BONE_COUNT; ++b) {
    Vec3 offset = BONES[b].offset;
    if (b == BONE_ROOT) offset = pose.rootPosition;
    Xform local = EulerXform(pose.rotation[b], offset);
    world[b] = BONES[b].parent < 0 ? local : Compose(world[BONES[b].parent], local);
  }
  return world;
}

Pose LerpPose(const Pose& a, const Pose& b, float w) {
  Pose p;
  for (int i = 0; i < BONE_COUNT; ++i) p.rotation[i] = Lerp(a.rotation[i], b.rotation[i], w);
  p.rootPosition = Lerp(a.rootPosition, b.rootPosition, w);
  return p;
}

void SolveLeg(Pose& pose, bool right, Vec3 ankleTarget) {
  const int thigh = right ? BONE_THIGH_R : BONE_THIGH_L;
  const int shin = right ? BONE_SHIN_R : BONE_SHIN_L;
  const int foot = right ? BONE_FOOT_R : BONE_FOOT_L;
  pose.rotation[thigh] = pose.rotation[shin] = Vec3{};
  BoneTransforms world = PoseBones(pose);
  // Work in the pelvis frame: the leg bends in its y-z plane.
  const Xform& pelvis = world[BONE_PELVIS];
  Vec3 d = ankleTarget - pelvis.t;
  Vec3 local{pelvis.r[0][0] * d.x + pelvis.r[1][0] * d.y + pelvis.r[2][0] * d.z,
             pelvis.r[0][1] * d.x + pelvis.r[1][1] * d.y + pelvis.r[2][1] * d.z,
             pelvis.r[0][2] * d.x + pelvis.r[1][2] * d.y + pelvis.r[2][2] * d.z};
  Vec3 hip = BONES[thigh].offset;
  float dy = local.y - hip.y, dz = local.z - hip.z;
  float reach = std::sqrt(dy * dy + dz * dz);
  const float a = THIGH_LENGTH, b = SHIN_LENGTH;
  reach = std::clamp(reach, 0.15f, a + b - 1e-4f);
  // Angle of the hip-to-ankle line from straight down, positive forward.
  float lineAngle = std::atan2(dy, -dz);
  float cosHip = (a * a + reach * reach - b * b) / (2 * a * reach);
  float hipBend = std::acos(std::clamp(cosHip, -1.0f, 1.0f));
  float cosKnee = (a * a + b * b - reach * reach) / (2 * a * b);
  float knee = PI - std::acos(std::clamp(cosKnee, -1.0f, 1.0f));
  // Knees bend forward: the thigh leans ahead of the line, the shin folds back.
  pose.rotation[thigh].x = (lineAngle + hipBend) / DEG;
  pose.rotation[shin].x = -knee / DEG;
  // Keep the sole level with the ground.
  pose.rotation[foot].x = -(pose.rotation[BONE_ROOT].x + pose.rotation[BONE_PELVIS].x +
                            pose.rotation[thigh].x + pose.rotation[shin].x);
}

namespace {

Vec3 ToLocal(const Xform& m, Vec3 world) {   // inverse of the rotation only
  Vec3 d = world;
  return {m.r[0][0] * d.x + m.r[1][0] * d.y + m.r[2][0] * d.z, m.r[0][1] * d.x + m.r[1][1] * d.y + m.r[2][1] * d.z,
          m.r[0][2] * d.x + m.r[1][2] * d.y + m.r[2][2] * d.z};
}

}  // namespace

Vec3 BonePoint(const Pose& pose, int bone, Vec3 local) { return Apply(PoseBones(pose)[bone], local); }

void SolveArm(Pose& pose, bool right, Vec3 wristTarget) {
  const int upper = right ? BONE_UPPER_ARM_R : BONE_UPPER_ARM_L;
  const int fore = right ? BONE_FOREARM_R : BONE_FOREARM_L;
  pose.rotation[upper] = pose.rotation[fore] = Vec3{};
  BoneTransforms world = PoseBones(pose);
  Vec3 d = ToLocal(world[BONE_CHEST], wristTarget - world[upper].t);
  const float a = UPPER_ARM_LENGTH, b = FOREARM_LENGTH;
  float reach = std::clamp(Length(d), 0.08f, a + b - 1e-4f);
  d = Normalized(d) * reach;
  float cosInner = (a * a + b * b - reach * reach) / (2 * a * b);
  float elbow = PI - std::acos(std::clamp(cosInner, -1.0f, 1.0f));
  // The wrist in the upper arm's space with the elbow bent forward.
  float hy = b * std::sin(elbow), hz = -a - b * std::cos(elbow);
  float horizontal = std::sqrt(d.x * d.x + d.y * d.y);
  // Pitch brings the wrist to the target's height with it ahead of the shoulder.
  float phi = std::atan2(hz, hy);
  float pitch = std::asin(std::clamp(d.z / reach, -1.0f, 1.0f)) - phi;
  if (hy * std::cos(pitch) - hz * std::sin(pitch) < 0) pitch = PI - std::asin(std::clamp(d.z / reach, -1.0f, 1.0f)) - phi;
  float yaw = horizontal > 1e-5f ? std::atan2(-d.x, d.y) : 0.0f;
  pose.rotation[upper] = {pitch / DEG, 0, yaw / DEG};
  pose.rotation[fore] = {elbow / DEG, 0, 0};
}

void AimHand(Pose& pose, bool right, Vec3 direction) {
  const int fore = right ? BONE_FOREARM_R : BONE_FOREARM_L;
  const int hand = right ? BONE_HAND_R : BONE_HAND_L;
  pose.rotation[hand] = Vec3{};
  Vec3 local = Normalized(ToLocal(PoseBones(pose)[fore], direction));
  float pitch = std::asin(std::clamp(local.z, -1.0f, 1.0f));
  float yaw = std::atan2(-local.x, local.y);
  pose.rotation[hand] = {pitch / DEG, 0, yaw / DEG};
}
