// The recorder in the game's own hooks, without a window: what it writes,
// where, and that only the last games are kept.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "app/controls.h"
#include "app/frame_timer.h"
#include "actors/behaviour.h"
#include "app/replay.h"
#include "flow/game_state.h"
#include "settings/settings.h"
#include "sim/game_record.h"
#include "sim/step.h"

namespace fs = std::filesystem;

namespace {

class Recorder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dm_replay_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) savedData = old;
    hadData = old != nullptr;
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    replayMode = REPLAY_RECORD;
    recordingPath.clear();
    headlessGame = true;
    ResetControls();
    pendingPlayKeys.count = 0;
    game.steps = 60;   // the step clock at 1000 ms
  }
  void TearDown() override {
    if (hadData)
      setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    headlessGame = false;
    fs::remove_all(folder);
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder + "/dunmarrow/replays")) names.insert(entry.path().filename());
    return names;
  }
  // What the game's state machine tells the recorder as a game starts and ends.
  static void GameStarts() {
    stepEvents.gameStarted = true;
    stepEvents.seed = 77;
  }
  static void GameEnds() {
    stepEvents.gameEnded = true;
    stepEvents.endHash = GameStateHash();
  }
  // One step as RunStep runs it, with the game's start or end inside it.
  static void Step(void (*inside)() = nullptr) {
    PlayKeys keys = pendingPlayKeys;
    pendingPlayKeys.count = 0;
    stepEvents = StepEvents{};
    ReplayStepBegins(&keys);
    if (inside) inside();
    ReplayStepEnds();
    PromoteControls();
    ++game.steps;
  }
  std::string folder, savedData;
  bool hadData = false;
};

TEST_F(Recorder, EachGameIsWrittenOnItsReturnToTheMenuAndOnlyTheLastTwentyAreKept) {
  std::vector<std::string> written;
  for (int game = 0; game < REPLAYS_KEPT + 3; ++game) {
    Step();   // a menu frame: nothing is recorded
    Step(GameStarts);
    Step();
    Step(GameEnds);
    std::set<std::string> names = Names();
    std::string newest;
    for (const std::string& name : names)
      if (std::find(written.begin(), written.end(), name) == written.end()) newest = name;
    ASSERT_FALSE(newest.empty()) << "game " << game << " wrote nothing";
    written.push_back(newest);
    EXPECT_EQ(names.size(), std::min(game + 1, REPLAYS_KEPT));
  }
  const std::set<std::string> kept = Names();
  for (size_t k = 0; k < written.size(); ++k)
    EXPECT_EQ(kept.count(written[k]), k < 3 ? 0u : 1u) << written[k];

  Replay replay;
  std::string error;
  ASSERT_TRUE(LoadReplayFile(folder + "/dunmarrow/replays/" + written.back(), &replay, &error)) << error;
  EXPECT_EQ(replay.stepCount, 3u);   // from the step the game started in to the one it ended in
  ASSERT_FALSE(replay.checkpoints.empty());
  EXPECT_EQ(replay.checkpoints.back().step, 2u);
  EXPECT_EQ(replay.gameVersion, DUNMARROW_VERSION);
}

TEST_F(Recorder, AGameInProgressIsWrittenAtExitWithItsInputs) {
  settings.numplayers = 2;
  difficulty = 0;
  Step(GameStarts);
  SetControl(SDLK_KP6, true);   // between two steps, as the event loop does
  QueuePlayKey(SDLK_ESCAPE);
  Step();
  for (int k = 0; k < 60; ++k) Step();   // past one second of steps: a checkpoint
  SaveRecording();
  settings.numplayers = 1;
  difficulty = 1;

  const std::set<std::string> names = Names();
  ASSERT_EQ(names.size(), 1u);
  Replay replay;
  std::string error;
  ASSERT_TRUE(LoadReplayFile(folder + "/dunmarrow/replays/" + *names.begin(), &replay, &error)) << error;
  EXPECT_EQ(replay.players, 2);
  EXPECT_EQ(replay.seed, 77u);
  EXPECT_EQ(replay.difficulty, 0);
  EXPECT_EQ(replay.stepCount, 62u);
  EXPECT_EQ(replay.firstStep, 60u);
  ASSERT_EQ(replay.checkpoints.size(), 2u);
  EXPECT_EQ(replay.checkpoints[0].step, 59u);   // every 60 steps, and the last
  EXPECT_EQ(replay.checkpoints[1].step, 61u);

  ReplayCodec codec;
  codec.firstStep = replay.firstStep;
  size_t pos = 0;
  ReplayInputs first, second, third;
  ASSERT_TRUE(DecodeReplayStep(&codec, replay.steps, &pos, &first, &error));
  ASSERT_TRUE(DecodeReplayStep(&codec, replay.steps, &pos, &second, &error));
  ASSERT_TRUE(DecodeReplayStep(&codec, replay.steps, &pos, &third, &error));
  EXPECT_EQ(first.ticks, 1000u);
  EXPECT_EQ(second.ticks, 1016u);   // the step clock: 61 * 1000 / 60, truncated
  EXPECT_EQ(second.controlState[CONTROL_RIGHT], 1);
  EXPECT_EQ(second.pressTicks[CONTROL_RIGHT], 1016);   // stamped for the step that sees it
  EXPECT_EQ(second.previousPressTicks[CONTROL_RIGHT], -20000);
  ASSERT_EQ(second.keyCount, 1);
  EXPECT_EQ(second.keys[0], SDLK_ESCAPE);
  EXPECT_EQ(third.controlState[CONTROL_RIGHT], 2);
  EXPECT_EQ(third.keyCount, 0);
}

}  // namespace
