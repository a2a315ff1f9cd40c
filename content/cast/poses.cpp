// Key poses of the cast. Frame counts and durations follow the timing the game
// imposes at start-up; a standing attack lands at 1.25 x (frames - 1) x
// duration of the weapon model's animation, and the counts below put every
// hero blow between 0.3 and 0.45 s after the press:
//
//   kind     animation     frames  duration   strike / length
//   hero     attack 1         8    0.040625   1.25 x 7 x d = 0.355 s
//   hero     attack 2         7    0.040625   1.25 x 6 x d = 0.305 s
//   hero     attack 3         9    0.040625   1.25 x 8 x d = 0.406 s
//   hero     jump attack      7    0.040625   1.25 x 6 x d = 0.305 s
//   raiders  attack 1         9    0.040625   0.406 s
//   raiders  attack 2         8    0.040625   0.355 s
//   knight   attack 1        11    0.0325     1.25 x 10 x d = 0.406 s
//   knight   attack 2         9    0.040625   0.406 s
//   all      down             9    0.07       lies still from 0.56 s; knock-back until 0.76 s
//   all      get up          10    0.07       stands at 9 x d = 0.63 s
//   all      leap             9    0.055      8 x d = 0.44 s outlasts the 0.41 s leap
//   all      jump             7    0.045      jump attack allowed after 6 x d = 0.27 s
//   hero     drink, blast    10    0.1        the blast (0.4 s) comes with the bottle at the mouth
//
// Walks take 8 frames and runs 12, so that one cycle covers about 1.5 and 3
// units at each kind's speed.
#include "content/cast/poses.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned TORSO = BoneBit(BONE_ROOT) | BoneBit(BONE_PELVIS) | BoneBit(BONE_SPINE) | BoneBit(BONE_CHEST);
constexpr unsigned NECK_HEAD = BoneBit(BONE_NECK) | BoneBit(BONE_HEAD);
constexpr unsigned LEGS = BoneBit(BONE_THIGH_R) | BoneBit(BONE_SHIN_R) | BoneBit(BONE_FOOT_R) |
                          BoneBit(BONE_THIGH_L) | BoneBit(BONE_SHIN_L) | BoneBit(BONE_FOOT_L);
constexpr unsigned ARM_R = BoneBit(BONE_UPPER_ARM_R) | BoneBit(BONE_FOREARM_R) | BoneBit(BONE_HAND_R);
constexpr unsigned ARM_L = BoneBit(BONE_UPPER_ARM_L) | BoneBit(BONE_FOREARM_L) | BoneBit(BONE_HAND_L);

float Smooth(float w) { return w * w * (3 - 2 * w); }

Vec3 Ankle(float x, float y, float lift = 0) { return {x, y, ANKLE_HEIGHT + lift}; }

// Solves the legs of a key so that keys interpolate by their joint angles.
FramePose Solved(FramePose key) {
  if (key.footIk) {
    SolveLeg(key.pose, true, key.ankleRight);
    SolveLeg(key.pose, false, key.ankleLeft);
  }
  for (int side = 0; side < 2; ++side) {
    if (key.reach[side]) SolveArm(key.pose, side == 0, key.wrist[side]);
    if (key.aim[side]) AimHand(key.pose, side == 0, key.grip[side]);
    key.reach[side] = key.aim[side] = false;   // baked into the angles
  }
  return key;
}

// Sends a wrist to a place (x given for the right side: mirrored for the
// left) with the grip axis along a direction.
FramePose Reach(FramePose f, bool right, Vec3 wrist, Vec3 grip) {
  int side = right ? 0 : 1;
  f.reach[side] = f.aim[side] = true;
  f.wrist[side] = wrist;
  f.grip[side] = Normalized(grip);
  return f;
}
// Right-hand side positions: x measured outward from the middle.
Vec3 R(float out, float y, float z) { return {RIGHT_X * out, y, z}; }
Vec3 L(float out, float y, float z) { return {LEFT_X * out, y, z}; }

FramePose LerpFrame(const FramePose& a, const FramePose& b, float w) {
  FramePose f;
  f.pose = LerpPose(a.pose, b.pose, w);
  f.footIk = a.footIk && b.footIk;
  f.ankleRight = Lerp(a.ankleRight, b.ankleRight, w);
  f.ankleLeft = Lerp(a.ankleLeft, b.ankleLeft, w);
  return f;
}

struct Key {
  float frame;   // key frame index, may be fractional
  FramePose pose;
};

// Eases between keys; frames past the last key repeat it.
std::vector<FramePose> FromKeys(std::vector<Key> keys, int frameCount) {
  for (Key& key : keys) key.pose = Solved(key.pose);
  std::vector<FramePose> frames;
  for (int i = 0; i < frameCount; ++i) {
    size_t k = 0;
    while (k + 1 < keys.size() && keys[k + 1].frame <= i) ++k;
    if (k + 1 >= keys.size() || i <= keys[k].frame) {
      frames.push_back(keys[k].pose);
      continue;
    }
    float w = (i - keys[k].frame) / (keys[k + 1].frame - keys[k].frame);
    frames.push_back(LerpFrame(keys[k].pose, keys[k + 1].pose, Smooth(w)));
  }
  return frames;
}

bool IsRaider(CastKind kind) { return kind == CAST_RAIDER1 || kind == CAST_RAIDER2; }

// The guard every kind returns to: weapon up and forward, knees soft.
FramePose Stance(CastKind kind) {
  FramePose f;
  Pose& p = f.pose;
  f.footIk = true;
  f.ankleRight = Ankle(RIGHT_X * 0.12f, 0.07f);
  f.ankleLeft = Ankle(LEFT_X * 0.12f, -0.06f);
  p.rootPosition = {0, 0, -0.035f};
  p.rotation[BONE_UPPER_ARM_R] = {15, 10, 0};
  p.rotation[BONE_FOREARM_R] = {55, 0, 0};
  p.rotation[BONE_HAND_R] = {-20, 0, 0};
  p.rotation[BONE_UPPER_ARM_L] = {10, -10, 0};
  p.rotation[BONE_FOREARM_L] = {30, 0, 0};
  if (IsRaider(kind)) {
    p.rootPosition = {0, 0, -0.06f};
    p.rotation[BONE_SPINE] = {-12, 0, 0};
    p.rotation[BONE_CHEST] = {-6, 0, 0};
    p.rotation[BONE_NECK] = {10, 0, 0};
    p.rotation[BONE_HEAD] = {6, 0, 0};
    p.rotation[BONE_UPPER_ARM_R] = {22, 14, 0};
    p.rotation[BONE_FOREARM_R] = {50, 0, 0};
    p.rotation[BONE_HAND_R] = {-5, 0, 0};
    p.rotation[BONE_UPPER_ARM_L] = {18, -16, 0};
    p.rotation[BONE_FOREARM_L] = {40, 0, 0};
  } else if (kind == CAST_KNIGHT) {
    p.rotation[BONE_UPPER_ARM_R] = {10, 8, 0};
    p.rotation[BONE_FOREARM_R] = {60, 0, 0};
    p.rotation[BONE_HAND_R] = {-25, 0, 0};
    p.rotation[BONE_UPPER_ARM_L] = {25, -12, 0};
    p.rotation[BONE_FOREARM_L] = {70, 0, -20};
  }
  return f;
}

std::vector<FramePose> Stand(CastKind kind, int frameCount) {
  std::vector<FramePose> frames;
  for (int i = 0; i < frameCount; ++i) {
    float b = std::sin(2 * PI * i / frameCount);   // breath: in at the top
    FramePose f = Stance(kind);
    Pose& p = f.pose;
    p.rotation[BONE_HEAD].x += 2.5f * b;
    p.rotation[BONE_NECK].x -= 1.0f * b;
    p.rotation[BONE_UPPER_ARM_R].x += 3 * b;
    p.rotation[BONE_UPPER_ARM_R].y += 2 * b;
    p.rotation[BONE_FOREARM_R].x += 4 * b;
    p.rotation[BONE_UPPER_ARM_L].x += 3 * b;
    p.rotation[BONE_UPPER_ARM_L].y -= 2 * b;
    p.rotation[BONE_FOREARM_L].x += 3 * b;
    frames.push_back(Solved(f));
  }
  return frames;
}

// One foot over a gait cycle: planted for stanceShare of it, then swung forward.
Vec3 GaitFoot(float phase, float halfStride, float stanceShare, float lift, float x) {
  phase -= std::floor(phase);
  if (phase < stanceShare) return Ankle(x, halfStride - 2 * halfStride * phase / stanceShare);
  float q = (phase - stanceShare) / (1 - stanceShare);
  return Ankle(x, -halfStride + 2 * halfStride * Smooth(q), lift * std::sin(PI * q));
}

std::vector<FramePose> Gait(CastKind kind, int frameCount, bool run) {
  std::vector<FramePose> frames;
  float halfStride = run ? 0.4f : kind == CAST_KNIGHT ? 0.26f : 0.3f;
  float stance = run ? 0.38f : 0.6f;
  float lift = run ? 0.3f : 0.12f;
  bool hero = kind == CAST_HERO;
  for (int i = 0; i < frameCount; ++i) {
    float phase = static_cast<float>(i) / frameCount;
    FramePose f = Stance(kind);
    Pose& p = f.pose;
    f.ankleRight = GaitFoot(phase, halfStride, stance, lift, RIGHT_X * 0.1f);
    f.ankleLeft = GaitFoot(phase + 0.5f, halfStride, stance, lift, LEFT_X * 0.1f);
    float swing = std::cos(2 * PI * phase);   // +1: right foot ahead
    float bob = std::cos(4 * PI * (phase - stance / 2));
    if (run) {
      p.rootPosition.z = -0.09f + 0.05f * bob;
      p.rotation[BONE_SPINE].x += -14;
      p.rotation[BONE_CHEST].x += -4;
      p.rotation[BONE_NECK].x += 10;
      p.rotation[BONE_HEAD].x += 6;
    } else {
      p.rootPosition.z = -0.04f + 0.025f * bob;
      p.rotation[BONE_SPINE].x += -4;
      p.rotation[BONE_NECK].x += 3;
    }
    p.rotation[BONE_PELVIS].z = (run ? 10.0f : 7.0f) * -swing;
    p.rotation[BONE_CHEST].z = (run ? 14.0f : 9.0f) * swing;
    p.rotation[BONE_NECK].z = -(run ? 8.0f : 5.0f) * swing;
    p.rotation[BONE_PELVIS].y = 3.0f * std::sin(2 * PI * phase);
    float armSwing = run ? 38.0f : 20.0f;
    // The sword arm swings less: it keeps the blade up.
    float rightAmp = hero || kind == CAST_KNIGHT ? armSwing * 0.5f : armSwing;
    p.rotation[BONE_UPPER_ARM_R].x += -rightAmp * swing;
    p.rotation[BONE_UPPER_ARM_L].x += armSwing * swing * (kind == CAST_KNIGHT ? 0.4f : 1.0f);
    if (run) {
      p.rotation[BONE_FOREARM_R].x = std::max(p.rotation[BONE_FOREARM_R].x, 75.0f);
      p.rotation[BONE_FOREARM_L].x = 80;
    }
    frames.push_back(Solved(f));
  }
  return frames;
}

FramePose WithArms(FramePose f, Vec3 upperR, Vec3 foreR, Vec3 handR) {
  f.pose.rotation[BONE_UPPER_ARM_R] = upperR;
  f.pose.rotation[BONE_FOREARM_R] = foreR;
  f.pose.rotation[BONE_HAND_R] = handR;
  return f;
}

std::vector<FramePose> Down(CastKind kind) {
  FramePose hit = Stance(kind);
  hit.footIk = false;
  Pose& h = hit.pose;
  h.rotation[BONE_ROOT] = {14, 0, 0};
  h.rotation[BONE_CHEST] = {12, 0, 0};
  h.rotation[BONE_HEAD] = {18, 0, 0};
  h.rotation[BONE_UPPER_ARM_R] = {70, 30, 0};
  h.rotation[BONE_UPPER_ARM_L] = {70, -30, 0};
  h.rotation[BONE_FOREARM_R] = {40, 0, 0};
  h.rotation[BONE_FOREARM_L] = {40, 0, 0};
  h.rotation[BONE_THIGH_R] = {20, 0, 0};
  h.rotation[BONE_SHIN_R] = {-35, 0, 0};
  h.rotation[BONE_THIGH_L] = {5, 0, 0};
  h.rotation[BONE_SHIN_L] = {-15, 0, 0};
  FramePose fall = hit;
  Pose& f = fall.pose;
  f.rotation[BONE_ROOT] = {50, 0, 0};
  f.rootPosition = {0, -0.2f, 0};
  f.rotation[BONE_THIGH_R] = {55, 0, 0};
  f.rotation[BONE_SHIN_R] = {-80, 0, 0};
  f.rotation[BONE_THIGH_L] = {35, 0, 0};
  f.rotation[BONE_SHIN_L] = {-50, 0, 0};
  f.rotation[BONE_UPPER_ARM_R] = {120, 35, 0};
  f.rotation[BONE_UPPER_ARM_L] = {110, -35, 0};
  f.rotation[BONE_HEAD] = {-20, 0, 0};
  FramePose land = fall;
  Pose& l = land.pose;
  l.rotation[BONE_ROOT] = {92, 0, 0};
  l.rootPosition = {0, -0.45f, 0};
  l.rotation[BONE_SPINE] = {0, 0, 0};
  l.rotation[BONE_CHEST] = {4, 0, 0};
  l.rotation[BONE_NECK] = {-15, 0, 0};
  l.rotation[BONE_HEAD] = {-10, 0, 0};
  l.rotation[BONE_THIGH_R] = {30, 0, 0};
  l.rotation[BONE_SHIN_R] = {-45, 0, 0};
  l.rotation[BONE_THIGH_L] = {15, 0, 0};
  l.rotation[BONE_SHIN_L] = {-20, 0, 0};
  l.rotation[BONE_UPPER_ARM_R] = {60, 70, 0};
  l.rotation[BONE_UPPER_ARM_L] = {60, -70, 0};
  l.rotation[BONE_FOREARM_R] = {30, 0, 0};
  l.rotation[BONE_FOREARM_L] = {30, 0, 0};
  FramePose bounce = land;
  bounce.pose.rotation[BONE_ROOT].x = 86;
  bounce.pose.rotation[BONE_NECK].x = 5;
  bounce.pose.rotation[BONE_THIGH_R].x = 40;
  FramePose still = land;
  Pose& s = still.pose;
  s.rotation[BONE_ROOT].x = 90;
  s.rotation[BONE_NECK] = {-5, 0, 8};
  s.rotation[BONE_HEAD] = {0, 0, 10};
  s.rotation[BONE_THIGH_R] = {12, 6, 0};
  s.rotation[BONE_SHIN_R] = {-15, 0, 0};
  s.rotation[BONE_THIGH_L] = {4, -4, 0};
  s.rotation[BONE_SHIN_L] = {-5, 0, 0};
  s.rotation[BONE_UPPER_ARM_R] = {40, 60, 0};
  s.rotation[BONE_UPPER_ARM_L] = {35, -55, 0};
  s.rotation[BONE_FOREARM_R] = {15, 0, 0};
  s.rotation[BONE_FOREARM_L] = {20, 0, 0};
  for (FramePose* k : {&hit, &fall, &land, &bounce, &still}) {
    k->pose.rotation[BONE_FOOT_R] = k->pose.rotation[BONE_FOOT_L] = {0, 0, 0};
  }
  return FromKeys({{0, hit}, {3, fall}, {6, land}, {7, bounce}, {8, still}}, 9);
}

std::vector<FramePose> GetUp(CastKind kind) {
  std::vector<FramePose> down = Down(kind);
  FramePose lying = down.back();
  FramePose sit = lying;
  Pose& s = sit.pose;
  s.rotation[BONE_ROOT] = {25, 0, 0};
  s.rootPosition = {0, -0.4f, 0};
  s.rotation[BONE_SPINE] = {-10, 0, 0};
  s.rotation[BONE_CHEST] = {-5, 0, 0};
  s.rotation[BONE_NECK] = {5, 0, 0};
  s.rotation[BONE_HEAD] = {0, 0, 0};
  s.rotation[BONE_THIGH_R] = {75, 0, 0};
  s.rotation[BONE_SHIN_R] = {-110, 0, 0};
  s.rotation[BONE_THIGH_L] = {70, 0, 0};
  s.rotation[BONE_SHIN_L] = {-60, 0, 0};
  s.rotation[BONE_UPPER_ARM_R] = {-30, 20, 0};
  s.rotation[BONE_UPPER_ARM_L] = {-30, -20, 0};
  s.rotation[BONE_FOREARM_R] = {20, 0, 0};
  s.rotation[BONE_FOREARM_L] = {20, 0, 0};
  FramePose crouch = Stance(kind);
  Pose& c = crouch.pose;
  c.rootPosition = {0, -0.1f, -0.42f};
  c.rotation[BONE_SPINE] = {-35, 0, 0};
  c.rotation[BONE_CHEST] = {-10, 0, 0};
  c.rotation[BONE_NECK] = {25, 0, 0};
  c.rotation[BONE_UPPER_ARM_L] = {40, -20, 0};
  c.rotation[BONE_FOREARM_L] = {10, 0, 0};
  crouch.ankleRight = Ankle(RIGHT_X * 0.12f, 0.12f);
  crouch.ankleLeft = Ankle(LEFT_X * 0.12f, -0.12f);
  FramePose rise = Stance(kind);
  rise.pose.rootPosition.z = -0.16f;
  rise.pose.rotation[BONE_SPINE].x -= 12;
  rise.pose.rotation[BONE_NECK].x += 8;
  return FromKeys({{0, lying}, {3, sit}, {5, crouch}, {7, rise}, {9, Stance(kind)}}, 10);
}

std::vector<FramePose> Leap(CastKind kind) {
  FramePose push = Stance(kind);
  push.footIk = false;
  Pose& p = push.pose;
  p.rotation[BONE_SPINE] = {-20, 0, 0};
  p.rotation[BONE_THIGH_R] = {40, 0, 0};
  p.rotation[BONE_SHIN_R] = {-70, 0, 0};
  p.rotation[BONE_THIGH_L] = {-25, 0, 0};
  p.rotation[BONE_SHIN_L] = {-40, 0, 0};
  push = WithArms(push, {-20, 20, 0}, {80, 0, 0}, {-70, 0, 0});
  FramePose fly = push;
  Pose& f = fly.pose;
  f.rotation[BONE_SPINE] = {-25, 0, 0};
  f.rotation[BONE_CHEST] = {-5, 0, -20};
  f.rotation[BONE_NECK] = {20, 0, 10};
  f.rotation[BONE_THIGH_R] = {70, 0, 0};
  f.rotation[BONE_SHIN_R] = {-90, 0, 0};
  f.rotation[BONE_THIGH_L] = {-30, 0, 0};
  f.rotation[BONE_SHIN_L] = {-60, 0, 0};
  fly = WithArms(fly, {95, 5, 0}, {0, 0, 0}, {-95, 0, 0});
  f.rotation[BONE_UPPER_ARM_L] = {-30, -30, 0};
  FramePose land = fly;
  land.pose.rotation[BONE_THIGH_R] = {45, 0, 0};
  land.pose.rotation[BONE_SHIN_R] = {-45, 0, 0};
  land.pose.rotation[BONE_THIGH_L] = {-20, 0, 0};
  land.pose.rotation[BONE_SHIN_L] = {-30, 0, 0};
  for (FramePose* k : {&push, &fly, &land}) k->pose.rotation[BONE_FOOT_R] = k->pose.rotation[BONE_FOOT_L] = {};
  return FromKeys({{0, push}, {3, fly}, {6, fly}, {8, land}}, 9);
}

FramePose Lunge(FramePose f, float depth) {
  f.ankleLeft = Ankle(LEFT_X * 0.13f, 0.1f + 0.25f * depth);
  f.ankleRight = Ankle(RIGHT_X * 0.13f, -0.1f - 0.1f * depth);
  f.pose.rootPosition.z -= 0.07f * depth;
  f.pose.rootPosition.y += 0.08f * depth;
  f.pose.rotation[BONE_SPINE].x -= 10 * depth;
  f.pose.rotation[BONE_NECK].x += 8 * depth;
  return f;
}

FramePose Turned(FramePose f, float chestYaw) {
  f.pose.rotation[BONE_SPINE].z += chestYaw * 0.4f;
  f.pose.rotation[BONE_CHEST].z += chestYaw * 0.6f;
  f.pose.rotation[BONE_NECK].z -= chestYaw * 0.5f;
  return f;
}

// The knight's shield stays up in front while his sword works.
void KeepShieldUp(CastKind kind, const FramePose& guard, std::initializer_list<FramePose*> keys) {
  if (kind != CAST_KNIGHT) return;
  for (FramePose* key : keys)
    for (int bone : {BONE_UPPER_ARM_L, BONE_FOREARM_L, BONE_HAND_L}) key->pose.rotation[bone] = guard.pose.rotation[bone];
}

// A slanting cut from high behind the right shoulder down across the body,
// so that it reads from the side where the camera stands.
std::vector<FramePose> SideCut(CastKind kind, int frameCount) {
  FramePose guard = Stance(kind);
  FramePose wind = Reach(Turned(Lunge(guard, 0.2f), 35), true, R(0.4f, -0.1f, 1.62f), R(0.3f, -0.6f, 0.75f));
  wind.pose.rotation[BONE_UPPER_ARM_L] = {45, -30, -30};
  FramePose cut = Reach(Turned(Lunge(guard, 1.0f), -10), true, R(0.12f, 0.55f, 1.3f), R(0.2f, 1.0f, -0.25f));
  cut.pose.rotation[BONE_UPPER_ARM_L] = {20, -40, 0};
  FramePose follow = Reach(Turned(Lunge(guard, 1.0f), -35), true, L(0.22f, 0.36f, 0.95f), L(0.6f, 0.5f, -0.65f));
  follow.pose.rotation[BONE_UPPER_ARM_L] = {-15, -35, 0};
  KeepShieldUp(kind, guard, {&wind, &cut, &follow});
  float n = static_cast<float>(frameCount - 1);
  return FromKeys({{0, guard}, {n * 0.38f, wind}, {n * 0.72f, cut}, {n, follow}}, frameCount);
}

// An overhead chop: the weapon raised behind the head and brought down in front.
std::vector<FramePose> Chop(CastKind kind, int frameCount, bool armsOnly) {
  FramePose guard = Stance(kind);
  FramePose raise = Reach(guard, true, R(0.14f, -0.12f, 1.92f), R(0.05f, -0.7f, 0.6f));
  FramePose hit = Reach(armsOnly ? guard : Lunge(guard, 0.8f), true, R(0.06f, 0.5f, 1.2f), R(0.0f, 1.0f, -0.1f));
  FramePose follow = Reach(armsOnly ? guard : Lunge(guard, 1.0f), true, R(0.08f, 0.42f, 0.88f), R(0.0f, 0.6f, -0.8f));
  if (!armsOnly) {
    raise.pose.rotation[BONE_SPINE].x += 8;
    raise.pose.rotation[BONE_CHEST].x += 4;
    hit.pose.rotation[BONE_SPINE].x -= 10;
    follow.pose.rotation[BONE_SPINE].x -= 16;
  }
  raise.pose.rotation[BONE_UPPER_ARM_L].x += 30;
  follow.pose.rotation[BONE_UPPER_ARM_L] = {-10, -30, 0};
  KeepShieldUp(kind, guard, {&raise, &hit, &follow});
  float n = static_cast<float>(frameCount - 1);
  return FromKeys({{0, guard}, {n * 0.4f, raise}, {n * 0.75f, hit}, {n, follow}}, frameCount);
}

// A thrust from the hip with a long lunge.
std::vector<FramePose> Thrust(CastKind kind, int frameCount) {
  FramePose guard = Stance(kind);
  FramePose draw = Reach(Turned(guard, 30), true, R(0.3f, -0.18f, 1.02f), R(0.0f, 1.0f, 0.1f));
  draw.pose.rotation[BONE_UPPER_ARM_L] = {50, -25, 0};
  FramePose thrust = Reach(Turned(Lunge(guard, 1.4f), -15), true, R(0.08f, 0.78f, 1.22f), R(0.0f, 1.0f, 0.0f));
  thrust.pose.rotation[BONE_UPPER_ARM_L] = {-25, -35, 0};
  float n = static_cast<float>(frameCount - 1);
  return FromKeys({{0, guard}, {n * 0.38f, draw}, {n * 0.72f, thrust}, {n, thrust}}, frameCount);
}

// The hurt state shows only its first key frame, so that frame is the whole
// reaction: thrown back off the front foot, head snapped back, arms flung wide.
std::vector<FramePose> Hurt(CastKind kind) {
  FramePose f = Stance(kind);
  Pose& p = f.pose;
  f.ankleRight = Ankle(RIGHT_X * 0.15f, -0.26f);   // staggers back a step
  f.ankleLeft = Ankle(LEFT_X * 0.12f, 0.16f);
  p.rootPosition = {0, -0.16f, -0.12f};
  p.rotation[BONE_ROOT] = {10, 0, 0};
  p.rotation[BONE_SPINE] = {20, 0, 0};
  p.rotation[BONE_CHEST] = {14, 0, 14};
  p.rotation[BONE_NECK] = {12, 0, -6};
  p.rotation[BONE_HEAD] = {26, 0, 0};
  p.rotation[BONE_UPPER_ARM_R] = {55, 65, 0};
  p.rotation[BONE_FOREARM_R] = {35, 0, 0};
  p.rotation[BONE_HAND_R] = {-45, 0, 0};
  p.rotation[BONE_UPPER_ARM_L] = {50, -70, 0};
  p.rotation[BONE_FOREARM_L] = {30, 0, 0};
  FramePose back = f;
  back.pose.rotation[BONE_HEAD].x -= 8;
  back.pose.rotation[BONE_SPINE].x -= 6;
  return FromKeys({{0, f}, {1, back}}, 2);
}

// Torso, head and arms of the jump keep its first frame: that frame leans into
// the jump with the arms thrown up, and the legs tuck under and reach down.
std::vector<FramePose> Jump(CastKind kind) {
  FramePose take = Stance(kind);
  take.footIk = false;
  Pose& t = take.pose;
  t.rootPosition = {0, 0.04f, 0.1f};
  t.rotation[BONE_ROOT] = {-14, 0, 0};
  t.rotation[BONE_SPINE] = {-10, 0, 0};
  t.rotation[BONE_CHEST] = {-6, 0, 0};
  t.rotation[BONE_NECK] = {20, 0, 0};
  t.rotation[BONE_HEAD] = {10, 0, 0};
  t.rotation[BONE_UPPER_ARM_R] = {115, 30, 0};
  t.rotation[BONE_FOREARM_R] = {40, 0, 0};
  t.rotation[BONE_HAND_R] = {-40, 0, 0};
  if (kind != CAST_KNIGHT) {   // the knight keeps his shield before him
    t.rotation[BONE_UPPER_ARM_L] = {160, -35, 0};
    t.rotation[BONE_FOREARM_L] = {20, 0, 0};
  }
  t.rotation[BONE_THIGH_R] = {30, 0, 0};
  t.rotation[BONE_SHIN_R] = {-45, 0, 0};
  t.rotation[BONE_FOOT_R] = {-30, 0, 0};
  t.rotation[BONE_THIGH_L] = {-10, 0, 0};
  t.rotation[BONE_SHIN_L] = {-20, 0, 0};
  t.rotation[BONE_FOOT_L] = {-35, 0, 0};
  FramePose tuck = take;
  Pose& k = tuck.pose;
  k.rotation[BONE_THIGH_R] = {105, 0, 0};
  k.rotation[BONE_SHIN_R] = {-130, 0, 0};
  k.rotation[BONE_FOOT_R] = {15, 0, 0};
  k.rotation[BONE_THIGH_L] = {90, 0, 0};
  k.rotation[BONE_SHIN_L] = {-125, 0, 0};
  k.rotation[BONE_FOOT_L] = {15, 0, 0};
  FramePose fall = take;
  Pose& f = fall.pose;
  // Held for the whole way down: the knees stay up, the feet reach for the ground.
  f.rotation[BONE_THIGH_R] = {60, 0, 0};
  f.rotation[BONE_SHIN_R] = {-75, 0, 0};
  f.rotation[BONE_FOOT_R] = {0, 0, 0};
  f.rotation[BONE_THIGH_L] = {38, 0, 0};
  f.rotation[BONE_SHIN_L] = {-62, 0, 0};
  f.rotation[BONE_FOOT_L] = {5, 0, 0};
  return FromKeys({{0, take}, {1.5f, tuck}, {4.5f, tuck}, {6, fall}}, 7);
}

// The body keeps the tuck, leaning further into the blow; the arms swing over and down.
std::vector<FramePose> JumpAttack(CastKind kind) {
  std::vector<FramePose> jump = Jump(kind);
  FramePose tuck = jump[3];
  tuck.pose.rotation[BONE_SPINE].x -= 10;
  tuck.pose.rotation[BONE_NECK].x += 8;
  FramePose raise = Reach(tuck, true, R(0.14f, -0.1f, 1.9f), R(0.05f, -0.7f, 0.6f));
  raise.pose.rotation[BONE_UPPER_ARM_L] = {120, -30, 0};
  FramePose hit = Reach(tuck, true, R(0.06f, 0.5f, 1.1f), R(0.0f, 0.9f, -0.45f));
  hit.pose.rotation[BONE_UPPER_ARM_L] = {20, -40, 0};
  FramePose follow = Reach(tuck, true, R(0.08f, 0.4f, 0.85f), R(0.0f, 0.45f, -0.9f));
  follow.pose.rotation[BONE_UPPER_ARM_L] = {0, -40, 0};
  return FromKeys({{0, raise}, {1.5f, raise}, {4.5f, hit}, {6, follow}}, 7);
}

// The sword goes to the left hand; the right hand raises the bottle to the
// mouth, the head goes back, and with the blast the bottle is thrown up high.
std::vector<FramePose> Drink(CastKind kind) {
  FramePose base = Stance(kind);
  Pose& b = base.pose;
  b.rotation[BONE_UPPER_ARM_L] = {10, -10, 0};
  b.rotation[BONE_FOREARM_L] = {25, 0, 0};
  b.rotation[BONE_HAND_L] = {-75, 0, 0};
  FramePose low = Reach(base, true, R(0.2f, 0.2f, 1.0f), R(0.0f, 0.3f, 1.0f));
  auto atMouth = [&](float tilt) {
    FramePose f = base;
    f.pose.rotation[BONE_NECK].x += tilt * 0.3f;
    f.pose.rotation[BONE_HEAD].x += tilt * 0.7f;
    Vec3 mouth = BonePoint(f.pose, BONE_HEAD, {0.0f, 0.2f, 0.07f});
    Vec3 toMouth = BonePoint(f.pose, BONE_HEAD, {0.0f, 0.09f, 0.03f}) - mouth;
    // The wrist sits below and outside the bottle's middle.
    return Reach(f, true, mouth + Vec3{RIGHT_X * 0.02f, 0.0f, -0.07f}, toMouth + Vec3{0, 0, 0.08f * tilt / 30});
  };
  FramePose mouth = atMouth(12), tip = atMouth(32);
  FramePose cheer = Reach(base, true, R(0.28f, 0.1f, 1.95f), R(0.1f, 0.3f, 1.0f));
  cheer.pose.rotation[BONE_HEAD].x += 8;
  return FromKeys({{0, low}, {3, mouth}, {4, tip}, {6, tip}, {8, cheer}, {9, cheer}}, 10);
}

}  // namespace

unsigned HeldBones(CastKind kind, int animation) {
  switch (animation) {
    case 0: return TORSO | LEGS;                                   // body drawn at its first frame
    case 1: return IsRaider(kind) ? TORSO | NECK_HEAD : 0;         // raiders' heads don't walk
    case 6: return kind == CAST_KNIGHT ? TORSO | LEGS | NECK_HEAD : 0;
    case 9: return TORSO | NECK_HEAD | ARM_R | ARM_L;              // only the body jumps
    case 11: return TORSO | LEGS | NECK_HEAD;
    case 12:
    case 13: return TORSO | LEGS | ARM_L;                          // left hand and sword stay put
    default: return 0;
  }
}

AnimationPlan PlanAnimation(CastKind kind, int animation) {
  AnimationPlan plan;
  plan.heldBones = HeldBones(kind, animation);
  const bool hero = kind == CAST_HERO, knight = kind == CAST_KNIGHT;
  const float attack = 0.040625f;
  switch (animation) {
    case 0:
      plan.frameDuration = knight ? 0.5f : 0.25f;
      plan.frames = Stand(kind, 8);
      break;
    case 1:
      plan.frameDuration = hero ? 0.0625f : kind == CAST_RAIDER1 ? 0.078125f : kind == CAST_RAIDER2 ? 0.06944445f : 0.08928572f;
      plan.frames = Gait(kind, 8, false);
      break;
    case 2:
      plan.frameDuration = hero ? 0.041667f : kind == CAST_RAIDER2 ? 0.05208375f : 0.059524287f;
      plan.frames = Gait(kind, 12, true);
      break;
    case 3:
      plan.frameDuration = 0.07f;
      plan.frames = Down(kind);
      plan.grounded = true;
      break;
    case 4:
      plan.frameDuration = 0.07f;
      plan.frames = GetUp(kind);
      plan.grounded = true;
      break;
    case 5:
      plan.frameDuration = 0.055f;
      plan.frames = Leap(kind);
      break;
    case 6:
      plan.frameDuration = knight ? 0.0325f : attack;
      plan.frames = hero ? SideCut(kind, 8) : knight ? Chop(kind, 11, true) : Chop(kind, 9, false);
      break;
    case 7:
      plan.frameDuration = attack;
      plan.frames = hero ? Chop(kind, 7, false) : knight ? SideCut(kind, 9) : SideCut(kind, 8);
      break;
    case 8:
      plan.frameDuration = attack;
      plan.frames = Hurt(kind);
      break;
    case 9:
      plan.frameDuration = 0.045f;
      plan.frames = Jump(kind);
      break;
    case 10:
      plan.frameDuration = attack;
      plan.frames = Thrust(kind, 9);
      break;
    case 11:
      plan.frameDuration = attack;
      plan.frames = JumpAttack(kind);
      break;
    default:
      plan.frameDuration = 0.1f;
      plan.frames = Drink(kind);
      plan.weaponBone = BONE_HAND_L;
      break;
  }
  return plan;
}

std::vector<Pose> ResolveFrames(const AnimationPlan& plan) {
  std::vector<Pose> poses;
  if (plan.frames.empty()) return poses;
  const Pose first = Solved(plan.frames[0]).pose;
  for (const FramePose& frame : plan.frames) {
    FramePose f = frame;
    for (int b = 0; b < BONE_COUNT; ++b)
      if (plan.heldBones & BoneBit(b)) f.pose.rotation[b] = first.rotation[b];
    if (plan.heldBones & BoneBit(BONE_ROOT)) f.pose.rootPosition = first.rootPosition;
    if (f.footIk && !(plan.heldBones & LEGS)) f = Solved(f);
    poses.push_back(f.pose);
  }
  return poses;
}
