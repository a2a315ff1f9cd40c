// The spark of a landed blow in a GL window (Xvfb + Mesa): a bright star that
// faces the camera, only adds light, is gone after its time, and leaves the
// drawing state as the blasts do.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "app/frame_timer.h"
#include "scene/hit_spark_draw.h"
#include "scene/hit_sparks.h"
#include "../assets/gl_window.h"

namespace {

constexpr int CENTRE = TEST_WINDOW_SIZE / 2;

// Four units across the window, looking down -z; the game's lit, textured, depth-tested state.
void SparkView(float grey) {
  ResetTestState();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-2, 2, -2, 2, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glClearColor(grey, grey, grey, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

int Red(int x, int y) { return ReadPixel(x, y)[0]; }

TEST(HitSparkGl, ABrightStarAtTheBlowThatOnlyAddsLightAndFades) {
  REQUIRE_GL_WINDOW();
  frameDelta = 0.05f;
  ClearHitSparks();
  RecordHitSpark(0.0f, 0.0f, 0.0f);   // game (x, y, height) = GL (0, 0, 0): the middle of the window
  SparkView(0.3f);
  DrawHitSparks();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const int background = Red(2, 2);
  EXPECT_GE(Red(CENTRE, CENTRE), 240) << "white-hot at the blow";
  int lit = 0, darker = 0;
  for (int y = 0; y < TEST_WINDOW_SIZE; y += 4)
    for (int x = 0; x < TEST_WINDOW_SIZE; x += 4) {
      const std::array<uint8_t, 4> p = ReadPixel(x, y);
      lit += p[0] > background + 20 ? 1 : 0;
      darker += std::min({p[0], p[1], p[2]}) + 1 < background ? 1 : 0;
    }
  EXPECT_GT(lit, 4) << "more than a dot";
  EXPECT_LT(lit, (TEST_WINDOW_SIZE / 4) * (TEST_WINDOW_SIZE / 4) / 4) << "a spark, not a flash of the screen";
  EXPECT_EQ(darker, 0) << "additive: nothing goes darker";
  EXPECT_EQ(Red(2, 2), background);

  // The blasts' state afterwards: no blending, lit, textured, depth writes on.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  GLboolean depthWrites = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  EXPECT_TRUE(depthWrites);

  // Dimmer as it ages; after 0.12 s nothing is drawn.
  SparkView(0.0f);
  DrawHitSparks();   // at 0.05 s
  const int half = Red(CENTRE + 6, CENTRE);
  SparkView(0.0f);
  DrawHitSparks();   // at 0.1 s
  const int late = Red(CENTRE + 6, CENTRE);
  EXPECT_GT(half, 0);
  EXPECT_LT(late, half);
  SparkView(0.0f);
  DrawHitSparks();   // at 0.15 s: gone
  int left = 0;
  for (int y = 0; y < TEST_WINDOW_SIZE; y += 2)
    for (int x = 0; x < TEST_WINDOW_SIZE; x += 2) left += Red(x, y) > 0 ? 1 : 0;
  EXPECT_EQ(left, 0);
  glClearColor(0, 0, 0, 0);
}

}  // namespace
