/*
 * Checks the conversion of SDL's millisecond ticks to seconds and the frame measurement built on
 * the global lastFrameTicks. The clock tests set that mark to the present, pull it back by a known
 * number of milliseconds and then measure, so a long frame needs no sleep. The fixture zeroes the
 * frame-rate counters before each test.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/frame_timer.h"
#include "app/main_loop.h"

namespace {

TEST(FrameTimer, TickDifferenceSurvivesTheCounterWrap) {
  struct Case {
    uint32_t earlier, later;
    float seconds;
  };
  const Case cases[] = {
      {1000, 1016, 0.016f},
      {0xFFFFFF00u, 0x00000064u, 0.356f},   // 256 ms before the wrap, 100 after
      {0xFFFFFFFFu, 0, 0.001f},
      {5, 5, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(SecondsBetweenTicks(c.earlier, c.later), c.seconds) << c.earlier << " -> " << c.later;
  }
}

class FrameClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_InitSubSystem(SDL_INIT_TIMER);
    fpsFrames = 0;
    fpsSeconds = 0.0f;
  }
};

TEST_F(FrameClockTest, UpdateStoresTheTimeAndMovesTheMark) {
  ResetFrameTimer();
  lastFrameTicks -= 40;
  float seconds = -1.0f;
  UpdateFrameTimer(&seconds);
  // The lower bound is exact; the loose upper one allows for a busy machine.
  EXPECT_GE(seconds, 0.040f);
  EXPECT_LT(seconds, 0.5f);
  uint32_t mark = lastFrameTicks;
  EXPECT_LE(SDL_GetTicks() - mark, 100u);
}

TEST_F(FrameClockTest, SlowFrameCountsInFullButMovesTheGameByTheClamp) {
  ResetFrameTimer();
  lastFrameTicks -= 300;
  MeasureFrame();
  EXPECT_EQ(fpsFrames, 1);
  // The raw 300 ms go to fpsSeconds, while frameDelta stops at MAX_FRAME_DELTA.
  EXPECT_GE(fpsSeconds, 0.3f);
  EXPECT_LT(fpsSeconds, 1.0f);
  EXPECT_FLOAT_EQ(frameDelta, MAX_FRAME_DELTA);
}

TEST_F(FrameClockTest, FastFrameIsNotClamped) {
  ResetFrameTimer();
  lastFrameTicks -= 20;
  MeasureFrame();
  EXPECT_EQ(fpsFrames, 1);
  EXPECT_GE(frameDelta, 0.020f);
  EXPECT_LT(frameDelta, MAX_FRAME_DELTA);
  EXPECT_FLOAT_EQ(fpsSeconds, frameDelta);
}

}  // namespace
