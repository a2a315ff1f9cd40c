// The recorder in the game's own hooks, without a window: what it writes,
// where, and that only the last games are kept.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/step_effects.h"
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
  game.flow.players = 2;
  difficulty = 0;
  Step(GameStarts);
  SetControl(SDLK_KP6, true);   // between two steps, as the event loop does
  QueuePlayKey(SDLK_ESCAPE);
  Step();
  for (int k = 0; k < 60; ++k) Step();   // past one second of steps: a checkpoint
  SaveRecording();
  game.flow.players = 1;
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

// What the keep-twenty rotation may touch: only regular files with the
// game's own names that start as a replay. Each case is put in the folder
// before the games and must be there, unchanged, after them.
TEST_F(Recorder, TheRotationRemovesOnlyTheGamesOwnRecordings) {
  const std::string replays = folder + "/dunmarrow/replays", outside = folder + "/outside.replay";
  ASSERT_TRUE(fs::create_directories(replays));
  Step(GameStarts);
  Step(GameEnds);
  ASSERT_EQ(Names().size(), 1u);
  const std::string real = replays + "/" + *Names().begin();
  fs::copy_file(real, outside);
  fs::remove(real);

  struct Case {
    const char* name;
    void (*make)(const std::string& path, const std::string& replay);
    fs::file_type type;
  } cases[] = {
      {"GAME-20000101-000001-000.replay", [](const std::string& p, const std::string& r) { fs::copy_file(r, p); },
       fs::file_type::regular},
      {"game-20000101-000002-000.replay", [](const std::string& p, const std::string&) { fs::create_directory(p); },
       fs::file_type::directory},
      {"game-20000101-000003-000.replay", [](const std::string& p, const std::string& r) { fs::create_symlink(r, p); },
       fs::file_type::symlink},
      {"game-20000101-000004-000.replay.txt", [](const std::string& p, const std::string& r) { fs::copy_file(r, p); },
       fs::file_type::regular},
      {"game-2000-01-01.replay", [](const std::string& p, const std::string& r) { fs::copy_file(r, p); },
       fs::file_type::regular},
      // Real recordings the user renamed, with letters where the date or the time goes.
      {"game-2000jan1-000005-000.replay", [](const std::string& p, const std::string& r) { fs::copy_file(r, p); },
       fs::file_type::regular},
      {"game-20000101-noon06-000.replay", [](const std::string& p, const std::string& r) { fs::copy_file(r, p); },
       fs::file_type::regular},
  };
  std::vector<std::string> foreign;
  for (const Case& c : cases) {
    c.make(replays + "/" + c.name, outside);
    foreign.push_back(c.name);
  }
  // The user's own text files, named like recordings of the year 2000.
  for (int k = 0; k < 25; ++k) {
    char name[64];
    std::snprintf(name, sizeof name, "game-20000101-0000%02d-000.replay", 10 + k);
    std::ofstream(replays + "/" + name) << "my notes " << k << "\n";
    foreign.push_back(name);
  }

  for (int game = 0; game < REPLAYS_KEPT + 2; ++game) {
    Step(GameStarts);
    Step(GameEnds);
  }
  const std::vector<std::string> own = OwnRecordings(replays);
  EXPECT_EQ(own.size(), static_cast<size_t>(REPLAYS_KEPT));
  for (const std::string& name : own) EXPECT_EQ(std::find(foreign.begin(), foreign.end(), name), foreign.end()) << name;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs::symlink_status(replays + "/" + c.name).type(), c.type);
  }
  for (int k = 0; k < 25; ++k) {
    char name[64];
    std::snprintf(name, sizeof name, "game-20000101-0000%02d-000.replay", 10 + k);
    std::ifstream in(replays + "/" + name);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "my notes " + std::to_string(k)) << name;
  }
  EXPECT_TRUE(fs::exists(outside));
}

// The replays are written like the saves: into the user's own folders only,
// and a failure names the file or folder and says why.
TEST_F(Recorder, ReplaysAreWrittenOnlyIntoTheUsersOwnFolder) {
  const std::string target = folder + "/elsewhere";
  ASSERT_TRUE(fs::create_directories(target));
  struct Case {
    const char* name;
    void (*make)(const std::string& data, const std::string& target);
    const char* says;
  } cases[] = {
      {"replays folder a link", [](const std::string& d, const std::string& t) {
         fs::create_directories(d);
         fs::create_symlink(t, d + "/replays");
       }, "/dunmarrow/replays: a symbolic link"},
      {"data folder a link", [](const std::string& d, const std::string& t) { fs::create_directory_symlink(t, d); },
       "/dunmarrow: a symbolic link"},
      {"replays a file", [](const std::string& d, const std::string&) {
         fs::create_directories(d);
         std::ofstream(d + "/replays") << "x";
       }, "/dunmarrow/replays: not a folder"},
      {"replays writable by everyone", [](const std::string& d, const std::string&) {
         fs::create_directories(d + "/replays");
         fs::permissions(d + "/replays", fs::perms::all);
       }, "everyone can write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = folder + "/dunmarrow";
    fs::remove_all(data);   // a link itself, never what it points to
    c.make(data, target);
    testing::internal::CaptureStderr();
    Step(GameStarts);
    Step(GameEnds);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("could not write the replay of this game: "), std::string::npos) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_TRUE(fs::is_empty(target)) << "written through the link";
    fs::remove_all(data);
  }

  // A named recording that is a folder says so.
  recordingPath = target;
  testing::internal::CaptureStderr();
  Step(GameStarts);
  Step(GameEnds);
  const std::string said = testing::internal::GetCapturedStderr();
  recordingPath.clear();
  EXPECT_NE(said.find(target + ": a folder, not a file"), std::string::npos) << said;
}

// A fatal error's note names the replay folder only when there is a
// recording in it, and looking creates nothing.
TEST_F(Recorder, TheReportPointsAtTheReplaysOnlyWhenOneExists) {
  EXPECT_EQ(ReplaysToReport(), "");
  EXPECT_FALSE(fs::exists(folder + "/dunmarrow/replays"));
  ASSERT_TRUE(fs::create_directories(folder + "/dunmarrow/replays"));
  std::ofstream(folder + "/dunmarrow/replays/game-20000101-000000-000.replay") << "not a replay";
  EXPECT_EQ(ReplaysToReport(), "");
  // A game in progress is reported: the exit writes it.
  Step(GameStarts);
  Step();
  EXPECT_EQ(ReplaysToReport(), folder + "/dunmarrow/replays");
  SaveRecording();
  EXPECT_EQ(OwnRecordings(folder + "/dunmarrow/replays").size(), 1u);
  EXPECT_EQ(ReplaysToReport(), folder + "/dunmarrow/replays");
}

}  // namespace
