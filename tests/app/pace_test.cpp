#include "app/pace.h"

#include <gtest/gtest.h>

#include "flow/game_state.h"
#include "settings/settings.h"

namespace {

TEST(Pace, ScheduleKeepsTheRateAndRestartsWhenLate) {
  struct Step {
    double now;    // ms when the frame ends
    double wait;   // ms the pacer asks to sleep
  };
  // 50 frames a second: a 20 ms period.
  const Step steps[] = {
      {0, 0},        // a first frame goes on at once and starts the schedule: due at 20
      {15, 5},       // a frame that used 15 ms waits the 5 left: due at 40
      {40, 0},       // on time: due at 60
      {61, 0},       // 1 ms late: no wait, and the schedule holds: due at 80
      {70, 10},      // the period's rest: due at 100
      {150, 0},      // far behind (a stage loaded): no wait, no catch-up burst: due at 170
      {170, 0},
      {172, 18},
      {215, 0},      // slower than the period every frame: never a sleep
      {250, 0},
  };
  Pacer pacer;
  for (const Step& step : steps) EXPECT_DOUBLE_EQ(step.wait, PaceWaitMs(&pacer, step.now, 50)) << "at " << step.now;
  // No limit: nothing to wait, and the next limited frame starts afresh.
  EXPECT_DOUBLE_EQ(0.0, PaceWaitMs(&pacer, 175, 0));
  EXPECT_FALSE(pacer.running);
  EXPECT_DOUBLE_EQ(0.0, PaceWaitMs(&pacer, 180, 10));
  EXPECT_DOUBLE_EQ(90.0, PaceWaitMs(&pacer, 190, 10));   // due at 280
  // From a slow pace to a fast one, the far deadline gives way at once.
  EXPECT_DOUBLE_EQ(0.0, PaceWaitMs(&pacer, 191, 60));
  EXPECT_NEAR(1000.0 / 60 - 5, PaceWaitMs(&pacer, 196, 60), 1e-9);
}

TEST(Pace, RateByWhatMoves) {
  struct Case {
    const char* name;
    int32_t state;
    bool isPaused;
    bool prompt;
    float pageFade;
    bool frameRan;
    int maxfps;
    int fps;
  };
  const Case cases[] = {
      {"play", GAME_PLAY, false, false, 1.0f, true, 60, 60},
      {"play without a limit", GAME_PLAY, false, false, 1.0f, true, 0, 0},
      {"paused play", GAME_PLAY, true, false, 1.0f, true, 0, PACE_PAUSED_FPS},
      {"menu page at rest", GAME_MENU, false, false, 1.0f, true, 60, PACE_MENU_REST_FPS},
      {"menu page at rest, no limit", GAME_MENU, false, false, 1.0f, true, 0, PACE_MENU_REST_FPS},
      {"menu page at rest, a limit below the rest", GAME_MENU, false, false, 1.0f, true, 12, 12},
      {"menu pages cross-fading", GAME_MENU, false, false, 0.5f, true, 144, 144},
      {"menu fading in", GAME_MENU_FADE_IN, false, false, 1.0f, true, 60, 60},
      {"stage fading out", GAME_STAGE_FADE_OUT, false, false, 1.0f, true, 75, 75},
      {"quit prompt while paused", GAME_PLAY, true, true, 1.0f, true, 0, PACE_MENU_REST_FPS},
      {"quit prompt in play", GAME_PLAY, false, true, 1.0f, true, 60, 60},
      {"a held frame", GAME_PLAY, false, false, 1.0f, false, 60, PACE_PAUSED_FPS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gameState = c.state;
    paused = c.isPaused;
    quitRequested = c.prompt;
    menuPageFade = c.pageFade;
    settings.extra.maxfps = c.maxfps;
    EXPECT_EQ(c.fps, PaceFramesPerSecond(c.frameRan));
  }
  gameState = GAME_START;
  paused = false;
  quitRequested = false;
  menuPageFade = 1.0f;
  settings = Settings{};
}

}  // namespace
