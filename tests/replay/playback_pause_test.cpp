// A playback paused and resumed goes on where it stopped: the first frame after
// a pause of 2 s runs about one frame's steps (the clamped frame time), not
// the whole pause at once, whether frames were drawn during the pause or not.
// The real main loop's frame, without a window (nothing is drawn).
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "actors/behaviour.h"
#include "app/step_effects.h"
#include "app/frame_timer.h"
#include "app/main_loop.h"
#include "app/replay.h"
#include "app/replay_file.h"
#include "flow/game_state.h"
#include "settings/settings.h"
#include "sim/game_record.h"
#include "sim/step.h"
#include "sim/step_input.h"
#include "tests/replay/corpus.h"

namespace {

// One of the corpus's bot games, from its hex text.
bool LoadCorpusGame(const std::string& name, Replay* replay) {
  const std::string bytes = CorpusGame(name).bytes;
  const std::string path = std::filesystem::temp_directory_path() / ("dm_pause_" + std::to_string(getpid()) + ".replay");
  std::ofstream(path, std::ios::binary) << bytes;
  std::string error;
  const bool loaded = LoadReplayFile(path, replay, &error);
  std::filesystem::remove(path);
  return loaded;
}

void PressSpace() {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = SDLK_SPACE;
  DispatchEvent(event);
}

// Frames of the main loop for about this long of real time.
void FramesFor(Uint32 ms) {
  const Uint32 start = SDL_GetTicks();
  while (SDL_GetTicks() - start < ms) RunFrame();
}

// The steps the first frame after the pause ran.
int64_t StepsOfTheFrameAfterAPause(bool framesDuringThePause) {
  Replay replay;
  EXPECT_TRUE(LoadCorpusGame("stage1-one-easy", &replay));
  BeginPlayback(replay, REPLAY_WATCH);
  ResetFrameTimer();
  FramesFor(500);
  EXPECT_TRUE(ShowsStage(gameState)) << "playing the stage";
  PressSpace();
  RunFrame();
  const int64_t atPause = game.steps;
  if (framesDuringThePause) {
    FramesFor(2000);
  } else {
    SDL_Delay(2000);   // the window drew nothing meanwhile
  }
  EXPECT_EQ(game.steps, atPause) << "nothing moves while paused";
  PressSpace();
  RunFrame();
  return game.steps - atPause;
}

TEST(PlaybackPause, ResumingMovesOnByOneFramesStepsNotTheWholePause) {
  const char* bin = std::getenv("DUNMARROW_BIN_DIR");
  if (!bin) GTEST_SKIP() << "needs the data folder";
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(bin);   // the stage maps
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
  drawFrames = false;
  headlessGame = true;
  headlessLights = true;
  settings.enablemusic = false;
  const int most = static_cast<int>(MAX_FRAME_DELTA / STEP_SECONDS + 0.5f);   // 3
  for (bool framesDuringThePause : {true, false}) {
    SCOPED_TRACE(framesDuringThePause ? "frames drawn during the pause" : "no frame during the pause");
    const int64_t steps = StepsOfTheFrameAfterAPause(framesDuringThePause);
    EXPECT_GE(steps, 0);
    EXPECT_LE(steps, most) << "the pause's 2 s came all at once";
  }
  headlessGame = false;
  headlessLights = false;
  drawFrames = true;
  std::filesystem::current_path(before);
}

}  // namespace
