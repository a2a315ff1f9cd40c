// The corpus: games recorded once and kept as hex text (corpus/*.hex) with the
// hashes of pictures their timedemo drew (corpus/pictures.txt). Bot games of
// every stage, one and two players and every difficulty, a whole stage, a
// network game's recording, and games played with keys in the window, one
// paused twice and one abandoned through the quit prompt. Whatever changes in
// how play is organised, each must still play back with every checkpoint
// matching, headless and in the window, and draw the same pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/replay_file.h"
#include "tests/program/game_process.h"
#include "tests/replay/corpus.h"


namespace {

const std::string CORPUS = DM_CORPUS_DIR;

struct Recording {
  std::string name;
  std::string bytes;
};

std::vector<Recording> Corpus() {
  std::vector<Recording> corpus;
  for (CorpusRecording& recording : ReadCorpus()) corpus.push_back({recording.name, recording.bytes});
  return corpus;
}

// The picture hashes: recording name, then the step after which the frame was drawn, then its hash.
std::map<std::string, std::vector<std::pair<uint32_t, std::string>>> Pictures() {
  std::map<std::string, std::vector<std::pair<uint32_t, std::string>>> pictures;
  std::istringstream lines(ReadWholeFile(CORPUS + "/pictures.txt"));
  std::string name, hash;
  uint32_t step = 0;
  while (lines >> name >> step >> hash) pictures[name].push_back({step, hash});
  for (auto& entry : pictures) std::sort(entry.second.begin(), entry.second.end());
  return pictures;
}

// FNV-1a, 64 bits, over the whole file, as hex: how pictures.txt was made.
std::string PictureHash(const std::string& bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

Replay Load(const std::string& path) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(LoadReplayFile(path, &replay, &error)) << error;
  return replay;
}

std::string Write(const ScratchFolder& scratch, const Recording& recording) {
  const std::string path = scratch.path + "/" + recording.name + ".replay";
  std::ofstream(path, std::ios::binary) << recording.bytes;
  return path;
}

std::string RunCaptured(const std::vector<std::string>& argv, int timeoutSeconds, int* code) {
  std::string command;
  for (const std::string& arg : argv) command += "'" + arg + "' ";
  return RunProgram({"/bin/sh", "-c", command + "2>&1"}, timeoutSeconds, code);
}

// What a playback that matched throughout prints: every checkpoint and the recorded score.
void ExpectWholeMatch(const std::string& output, const Replay& replay) {
  char matched[96];
  std::snprintf(matched, sizeof matched, "all %zu checkpoints matched, final score %d\n", replay.checkpoints.size(),
                static_cast<int>(replay.finalTotal));
  EXPECT_NE(output.find(matched), std::string::npos) << "expected \"" << matched << "\" in:\n" << output;
}

TEST(ReplayCorpus, TheCorpusHoldsWhatItSays) {
  const std::vector<Recording> corpus = Corpus();
  ASSERT_GE(corpus.size(), 12u);
  ScratchFolder scratch;
  bool stages[5] = {}, players[3] = {}, difficulties[3] = {}, paused = false, abandoned = false;
  for (const Recording& recording : corpus) {
    SCOPED_TRACE(recording.name);
    const Replay replay = Load(Write(scratch, recording));
    ASSERT_TRUE(replay.firstStage >= 1 && replay.firstStage <= 4);
    ASSERT_TRUE(replay.players == 1 || replay.players == 2);
    ASSERT_TRUE(replay.difficulty >= 0 && replay.difficulty <= 2);
    stages[replay.firstStage] = players[replay.players] = difficulties[replay.difficulty] = true;
    ReplayCodec codec;
    codec.firstStep = replay.firstStep;
    size_t pos = 0;
    std::string error;
    int spaces = 0, escapes = 0;
    for (uint32_t k = 0; k < replay.stepCount; ++k) {
      ReplayInputs in;
      ASSERT_TRUE(DecodeReplayStep(&codec, replay.steps, &pos, &in, &error)) << error;
      for (int i = 0; i < in.keyCount; ++i) {
        spaces += in.keys[i] == REPLAY_KEY_SPACE;
        escapes += in.keys[i] == REPLAY_KEY_ESCAPE;
      }
    }
    paused = paused || spaces >= 2;
    abandoned = abandoned || (escapes == 2 && replay.players == 1);
  }
  EXPECT_TRUE(stages[1] && stages[2] && stages[3] && stages[4]);
  EXPECT_TRUE(players[1] && players[2]);
  EXPECT_TRUE(difficulties[0] && difficulties[1] && difficulties[2]);
  EXPECT_TRUE(paused);
  EXPECT_TRUE(abandoned);
  EXPECT_EQ(Pictures().size(), corpus.size()) << "every recording has pictures";
}

TEST(ReplayCorpus, EveryRecordingPlaysBackHeadlessWithEveryCheckpointMatching) {
  ScratchFolder scratch;
  for (const Recording& recording : Corpus()) {
    SCOPED_TRACE(recording.name);
    const std::string path = Write(scratch, recording);
    int code = -1;
    const std::string output = RunCaptured({BinFolder() + "/dunmarrow-harness", "--replay", path}, 300, &code);
    EXPECT_EQ(code, 0) << output;
    ExpectWholeMatch(output, Load(path));
  }
}

// The corpus's timedemos draw in the smallest window the game opens: the
// software renderer's cost is in its pixels, and a picture of a quarter of
// them still tells any change in drawing by its hash.
constexpr int CORPUS_WIDTH = 320, CORPUS_HEIGHT = 240;

// The timedemo in the real window: every checkpoint, and the frames drawn after
// the listed steps, on the step clock, are the pictures drawn when the corpus was made.
void PlayInTheWindow(const Recording& recording) {
  const auto pictures = Pictures();
  ScratchFolder scratch;
  const std::string bin = CopyOfTheGame(scratch.path);
  const std::string path = Write(scratch, recording);
  ASSERT_EQ(pictures.count(recording.name), 1u) << "no pictures for " << recording.name;
  const auto& shots = pictures.at(recording.name);
  std::string steps;
  for (const auto& shot : shots) steps += (steps.empty() ? "" : ",") + std::to_string(shot.first);
  GameRun game;
  game.program = bin + "/Dunmarrow";
  game.home = scratch.path;
  game.startFolder = scratch.path;
  game.arguments = {"--timedemo", path};
  game.extraEnvironment = {"DUNMARROW_TIMEDEMO_SHOTS=" + steps};
  game.width = CORPUS_WIDTH;
  game.height = CORPUS_HEIGHT;
  game.WriteSettings();
  game.Start();
  ASSERT_TRUE(game.WaitForExit(400)) << game.Stderr();
  EXPECT_EQ(game.exitCode, 0) << game.Stderr();
  ExpectWholeMatch(game.Stderr(), Load(path));
  for (size_t i = 0; i < shots.size(); ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "/screenshot%04u.bmp", static_cast<unsigned>(i));
    ASSERT_TRUE(FileExists(bin + name)) << "no picture after step " << shots[i].first;
    EXPECT_EQ(PictureHash(ReadWholeFile(bin + name)), shots[i].second) << "the picture after step " << shots[i].first;
  }
}

// One test a recording, so that the corpus's minutes of drawing spread over the cores.
class CorpusInTheWindow : public testing::TestWithParam<std::string> {};

TEST_P(CorpusInTheWindow, PlaysBackAndDrawsTheSamePictures) {
  for (const Recording& recording : Corpus())
    if (recording.name == GetParam()) return PlayInTheWindow(recording);
  FAIL() << GetParam() << " is not in the corpus";
}

std::vector<std::string> CorpusNames() {
  std::vector<std::string> names;
  for (const Recording& recording : Corpus()) names.push_back(recording.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(ReplayCorpus, CorpusInTheWindow, testing::ValuesIn(CorpusNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Only the record decides: a two-player game of a night stage played back
// headless and in the window, with high detail on and off, as fast as it
// draws and at the recorded pace under a frame limit and without one, meets
// every checkpoint, so the record's bytes are the same at each.
TEST(ReplayCorpus, OneRecordingGivesTheSameRecordUnderEveryOutsideSetting) {
  const std::vector<Recording> corpus = Corpus();
  const auto found = std::find_if(corpus.begin(), corpus.end(), [](const Recording& r) { return r.name == "network-stage3"; });
  ASSERT_NE(found, corpus.end());
  ScratchFolder scratch;
  const std::string path = Write(scratch, *found);
  const Replay replay = Load(path);
  ASSERT_EQ(replay.players, 2);
  int code = -1;
  const std::string headless = RunCaptured({BinFolder() + "/dunmarrow-harness", "--replay", path}, 300, &code);
  EXPECT_EQ(code, 0) << headless;
  ExpectWholeMatch(headless, replay);
  // The window's size is one more outside setting: the timedemo draws in the small one.
  const struct {
    const char* mode;
    const char* settings;
    int width, height;
  } runs[] = {
      {"--timedemo", "set highdetails 0\n", CORPUS_WIDTH, CORPUS_HEIGHT},
      {"--replay", "set highdetails 1\nset maxfps 30\n", 640, 480},
      {"--replay", "set highdetails 0\nset maxfps 0\n", 640, 480},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string(run.mode) + " " + run.settings);
    ScratchFolder home;
    GameRun game;
    game.program = BinFolder() + "/Dunmarrow";
    game.home = home.path;
    game.startFolder = home.path;
    game.arguments = {run.mode, path};
    game.width = run.width;
    game.height = run.height;
    game.WriteSettings(run.settings);
    game.Start();
    ASSERT_TRUE(game.WaitForExit(400)) << game.Stderr();
    EXPECT_EQ(game.exitCode, 0) << game.Stderr();
    ExpectWholeMatch(game.Stderr(), replay);
  }
}

}  // namespace
