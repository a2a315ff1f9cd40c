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
    replayClockSteered = true;
    recordingPath.clear();
    headlessGame = true;
    ResetControls();
    frameDelta = 0.02f;
    overrideTicks = 1000;
  }
  void TearDown() override {
    if (hadData)
      setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    headlessGame = false;
    replayClockSteered = false;
    fs::remove_all(folder);
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder + "/dunmarrow/replays")) names.insert(entry.path().filename());
    return names;
  }
  // One frame as the main loop runs it, with the game's start or end inside it.
  static void Frame(void (*inside)() = nullptr) {
    ReplayFrameBegins();
    if (inside) inside();
    ReplayFrameEnds();
    PromoteControls();
    overrideTicks += 20;
  }
  std::string folder, savedData;
  bool hadData = false;
};

TEST_F(Recorder, EachGameIsWrittenOnItsReturnToTheMenuAndOnlyTheLastTwentyAreKept) {
  std::vector<std::string> written;
  for (int game = 0; game < REPLAYS_KEPT + 3; ++game) {
    Frame();   // a menu frame: nothing is recorded
    Frame([] { ReplayGameStarts(); });
    Frame();
    Frame([] { (void)ReplayGameEnds(); });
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
  EXPECT_EQ(replay.frameCount, 3u);   // from the frame the game started in to the one it ended in
  ASSERT_FALSE(replay.checkpoints.empty());
  EXPECT_EQ(replay.checkpoints.back().frame, 2u);
  EXPECT_EQ(replay.gameVersion, DUNMARROW_VERSION);
}

TEST_F(Recorder, AGameInProgressIsWrittenAtExitWithItsInputs) {
  settings.numplayers = 2;
  difficulty = 0;
  Frame([] { ReplayGameStarts(); });
  SetControlAt(SDLK_KP6, true, 1015);   // between two frames, as the event loop does
  ReplayPlayKey(SDLK_ESCAPE);
  ReplayPlayKey(SDLK_F1);               // never reaches play; not recorded
  Frame();
  for (int k = 0; k < 60; ++k) Frame();   // past one second of 0.02 s frames: a checkpoint
  SaveRecording();
  settings.numplayers = 1;
  difficulty = 1;

  const std::set<std::string> names = Names();
  ASSERT_EQ(names.size(), 1u);
  Replay replay;
  std::string error;
  ASSERT_TRUE(LoadReplayFile(folder + "/dunmarrow/replays/" + *names.begin(), &replay, &error)) << error;
  EXPECT_EQ(replay.players, 2);
  EXPECT_EQ(replay.difficulty, 0);
  EXPECT_EQ(replay.frameCount, 62u);
  ASSERT_EQ(replay.checkpoints.size(), 2u);
  // 0.02f is a little under 0.02: the 51st frame is the first past one second.
  EXPECT_EQ(replay.checkpoints[0].frame, 50u);
  EXPECT_EQ(replay.checkpoints[1].frame, 61u);

  ReplayCodec codec;
  size_t pos = 0;
  ReplayInputs first, second, third;
  ASSERT_TRUE(DecodeReplayFrame(&codec, replay.frames, &pos, &first, &error));
  ASSERT_TRUE(DecodeReplayFrame(&codec, replay.frames, &pos, &second, &error));
  ASSERT_TRUE(DecodeReplayFrame(&codec, replay.frames, &pos, &third, &error));
  EXPECT_EQ(first.ticks, 1000u);
  EXPECT_EQ(second.ticks, 1020u);
  EXPECT_EQ(second.controlState[CONTROL_RIGHT], 1);
  EXPECT_EQ(second.pressTicks[CONTROL_RIGHT], 1015);
  EXPECT_EQ(second.previousPressTicks[CONTROL_RIGHT], -20000);
  ASSERT_EQ(second.keyCount, 1);
  EXPECT_EQ(second.keys[0], SDLK_ESCAPE);
  EXPECT_EQ(third.controlState[CONTROL_RIGHT], 2);
  EXPECT_EQ(third.keyCount, 0);
  EXPECT_FLOAT_EQ(third.frameDelta, 0.02f);
}

}  // namespace
