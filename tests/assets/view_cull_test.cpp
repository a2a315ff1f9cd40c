// Boxes against the view volume, and the matrix steps that place a model as GL does.
#include <gtest/gtest.h>

#include <cmath>

#include "assets/view_cull.h"

namespace {

// As gluPerspective(30, 4 / 3, 6, 27): the camera at the origin looking down -z.
void Perspective(float m[16]) {
  const float f = 1.0f / std::tan(15.0f * 3.14159265f / 180.0f);
  const float nearZ = 6.0f, farZ = 27.0f;
  for (int i = 0; i < 16; ++i) m[i] = 0.0f;
  m[0] = f / (4.0f / 3.0f);
  m[5] = f;
  m[10] = (farZ + nearZ) / (nearZ - farZ);
  m[11] = -1.0f;
  m[14] = 2.0f * farZ * nearZ / (nearZ - farZ);
}

TEST(ViewCull, BoxesInsideAcrossAndBeyondTheVolume) {
  float toClip[16];
  Perspective(toClip);
  // At depth 10 the view is about +-3.57 wide and +-2.68 high.
  struct Case {
    const char* name;
    float low[3], high[3];
    bool outside;
  } cases[] = {
      {"in the middle", {-0.5f, -0.5f, -10.5f}, {0.5f, 0.5f, -9.5f}, false},
      {"across the right edge", {3.0f, 0, -10.5f}, {4.0f, 1, -9.5f}, false},
      {"wholly right", {5.0f, 0, -10.5f}, {6.0f, 1, -9.5f}, true},
      {"wholly left", {-6.0f, 0, -10.5f}, {-5.0f, 1, -9.5f}, true},
      {"wholly above", {0, 3.5f, -10.5f}, {1, 4.5f, -9.5f}, true},
      {"before the near plane", {-0.5f, -0.5f, -5.0f}, {0.5f, 0.5f, -4.0f}, true},
      {"behind the camera", {-0.5f, -0.5f, 2.0f}, {0.5f, 0.5f, 3.0f}, true},
      {"beyond the far plane", {-0.5f, -0.5f, -30.0f}, {0.5f, 0.5f, -28.0f}, true},
      {"around the camera, across the near plane", {-1, -1, -7}, {1, 1, 1}, false},
      // Grown by the margin a box just outside still counts as seen.
      {"a hair beyond the right edge", {3.60f, 0, -10.01f}, {3.61f, 0.01f, -10.0f}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(BoxOutsideView(toClip, c.low, c.high), c.outside) << c.name;
}

TEST(ViewCull, MatrixStepsPlaceAPointAsGlDoes) {
  // translate (10, 0, 0), rotate 90 degrees about y, scale 2: file point (1, 0, 0)
  // goes to (0, 0, -2) by the rotation and scale, then to (10, 0, -2).
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  TranslateMatrix(m, 10, 0, 0);
  RotateYMatrix(m, 90.0f);
  ScaleMatrix(m, 2.0f);
  const float p[4] = {1, 0, 0, 1};
  float out[4];
  for (int row = 0; row < 4; ++row) out[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row] * p[3];
  EXPECT_NEAR(out[0], 10.0f, 1e-5);
  EXPECT_NEAR(out[1], 0.0f, 1e-5);
  EXPECT_NEAR(out[2], -2.0f, 1e-5);
  EXPECT_NEAR(out[3], 1.0f, 1e-5);

  const float a[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1};   // scale, then move
  const float b[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};   // move
  float ab[16];
  MultiplyMatrix(a, b, ab);   // b first, then a
  EXPECT_FLOAT_EQ(ab[12], 2 * 5 + 1.0f);
  EXPECT_FLOAT_EQ(ab[13], 3 * 6 + 2.0f);
  EXPECT_FLOAT_EQ(ab[14], 4 * 7 + 3.0f);
}

}  // namespace
