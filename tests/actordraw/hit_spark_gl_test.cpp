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

  glClearColor(0, 0, 0, 0);
}

// Pixels of the window a spark lights, at a quarter of the pixels.
int LitPixels() {
  int lit = 0;
  for (int y = 0; y < TEST_WINDOW_SIZE; y += 2)
    for (int x = 0; x < TEST_WINDOW_SIZE; x += 2) lit += Red(x, y) > 20 ? 1 : 0;
  return lit;
}

// A light blow's spark is small and quick; a knock-down's big and lingering.
// Both dim as they age and are gone after their time.
TEST(HitSparkGl, LightSparksAreSmallAndQuickHeavyOnesBigAndLonger) {
  REQUIRE_GL_WINDOW();
  struct Case {
    const char* name;
    float scale;
    float seconds;
  } cases[] = {{"light", 1.0f, LIGHT_SPARK_SECONDS}, {"heavy", KNOCKDOWN_SPARK_SCALE, HEAVY_SPARK_SECONDS}};
  int litAtBlow[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    ClearHitSparks();
    RecordHitSpark(0.0f, 0.0f, 0.0f, c.scale);
    SparkView(0.0f);
    DrawHitSparks();
    litAtBlow[k] = LitPixels();
    AgeHitSparks(c.seconds * 0.42f);
    SparkView(0.0f);
    DrawHitSparks();
    const int half = Red(CENTRE + 6, CENTRE);
    AgeHitSparks(c.seconds * 0.42f);
    SparkView(0.0f);
    DrawHitSparks();
    const int late = Red(CENTRE + 6, CENTRE);
    EXPECT_GT(late, 0) << "still shows late in its time";
    EXPECT_LT(late, half) << "dimmer as it ages";
    AgeHitSparks(c.seconds * 0.17f);
    SparkView(0.0f);
    DrawHitSparks();
    EXPECT_EQ(LitPixels(), 0) << "gone after its time";
  }
  EXPECT_GT(litAtBlow[1], litAtBlow[0] * 2) << "the heavy spark is much the bigger";
  EXPECT_GT(HEAVY_SPARK_SECONDS, LIGHT_SPARK_SECONDS * 2);
  ClearHitSparks();
  glClearColor(0, 0, 0, 0);
}

}  // namespace
