// Small vector and rigid-transform helpers for building and posing the cast.
#pragma once

#include <cmath>

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

inline Vec3 V3(float x, float y, float z) { return Vec3{x, y, z}; }
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
// Lengths of 1e-9 or less give +z instead of a division by zero, so even a null vector yields a
// unit result.
inline Vec3 Normalized(Vec3 a) {
  float l = Length(a);
  return l > 1e-9f ? a * (1.0f / l) : Vec3{0, 0, 1};
}
// w is not clamped: values outside 0 to 1 run past a or b.
inline Vec3 Lerp(Vec3 a, Vec3 b, float w) { return a + (b - a) * w; }

constexpr float PI = 3.14159265358979f;
constexpr float DEG = PI / 180.0f;

// Rotation matrix (row-major) plus translation: p' = R p + t.
struct Xform {
  float r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vec3 t;
};

// Leaves the translation out, so it suits directions; positions go through Apply.
inline Vec3 Rotate(const Xform& m, Vec3 p) {
  return {m.r[0][0] * p.x + m.r[0][1] * p.y + m.r[0][2] * p.z,
          m.r[1][0] * p.x + m.r[1][1] * p.y + m.r[1][2] * p.z,
          m.r[2][0] * p.x + m.r[2][1] * p.y + m.r[2][2] * p.z};
}
inline Vec3 Apply(const Xform& m, Vec3 p) { return Rotate(m, p) + m.t; }

inline Xform Compose(const Xform& a, const Xform& b) {   // a after b
  Xform c;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      c.r[i][j] = a.r[i][0] * b.r[0][j] + a.r[i][1] * b.r[1][j] + a.r[i][2] * b.r[2][j];
  // b's offset is turned and moved by a, so applying the result to p equals Apply(a, Apply(b, p));
  // swapping the arguments generally gives another transform.
  c.t = Apply(a, b.t);
  return c;
}

// Euler angles in degrees applied x (pitch), then y (roll), then z (yaw).
inline Xform EulerXform(Vec3 degrees, Vec3 translation) {
  float cx = std::cos(degrees.x * DEG), sx = std::sin(degrees.x * DEG);
  float cy = std::cos(degrees.y * DEG), sy = std::sin(degrees.y * DEG);
  float cz = std::cos(degrees.z * DEG), sz = std::sin(degrees.z * DEG);
  Xform rx, ry, rz;
  rx.r[1][1] = cx; rx.r[1][2] = -sx; rx.r[2][1] = sx; rx.r[2][2] = cx;
  ry.r[0][0] = cy; ry.r[0][2] = sy; ry.r[2][0] = -sy; ry.r[2][2] = cy;
  rz.r[0][0] = cz; rz.r[0][1] = -sz; rz.r[1][0] = sz; rz.r[1][1] = cz;
  // The rightmost turn acts first. A pitch of -90 makes cx 0 and sx -1, so +z goes to +y and +y to
  // -z: that is how grips and feet lay a lathe forward.
  Xform m = Compose(rz, Compose(ry, rx));
  // Set after the turns, so the translation itself is not rotated.
  m.t = translation;
  return m;
}
