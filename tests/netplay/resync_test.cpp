// Rollback's own test, over the replay corpus: after every step the game is
// put back k steps (k = 1, 4, 8) and those steps run again on the same
// inputs. The record must come out the same to the byte as the straight run
// left it, nothing the re-run steps did reaches the world outside play, and
// the recorder, put back with the record, writes the recording it was given.
// The recordings play one after another, as games of one session.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/actor_sound.h"
#include "app/controls.h"
#include "app/replay.h"
#include "app/replay_file.h"
#include "flow/game_state.h"
#include "flow/menu_keys.h"
#include "harness.h"
#include "settings/settings.h"
#include "sim/game_record.h"
#include "sim/pose_history.h"
#include "sim/step.h"
#include "tests/replay/corpus.h"
#include "world/stage.h"

namespace fs = std::filesystem;

namespace {

std::vector<ReplayInputs> Inputs(const Replay& replay) {
  std::vector<ReplayInputs> steps;
  ReplayCodec codec;
  codec.firstStep = replay.firstStep;
  size_t pos = 0;
  std::string error;
  for (uint32_t k = 0; k < replay.stepCount; ++k) {
    ReplayInputs in;
    if (!DecodeReplayStep(&codec, replay.steps, &pos, &in, &error)) break;
    steps.push_back(in);
  }
  return steps;
}

// One step on a recorded step's inputs, as a playback runs it.
void RunRecordedStep(const ReplayInputs& in, bool again = false) {
  for (int slot = 0; slot < CONTROL_SLOT_COUNT; ++slot) {
    controlState[slot] = in.controlState[slot];
    pressTicks[slot] = in.pressTicks[slot];
    previousPressTicks[slot] = in.previousPressTicks[slot];
  }
  pendingPlayKeys.count = in.keyCount;
  for (int k = 0; k < in.keyCount; ++k) pendingPlayKeys.keys[k] = in.keys[k];
  ASSERT_TRUE(again ? RunStepAgain() : RunStep());
}

int SoundsAskedFor() {
  int total = 0;
  for (int32_t count : soundRequests) total += count;
  return total;
}

std::vector<uint8_t> Bytes(const GameRecord& record) {
  std::vector<uint8_t> bytes;
  SaveGameRecord(record, &bytes);
  return bytes;
}

class Resync : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* bin = std::getenv("DUNMARROW_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    ASSERT_EQ(chdir(bin), 0);
    ASSERT_TRUE(HarnessLoadActorModels());
  }
  static void TearDownTestSuite() { HarnessFreeActorModels(); }
  void SetUp() override {
    char pattern[] = "/tmp/dm-resync-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    replayMode = REPLAY_RECORD;
    gameSource = GameSource{};
    HarnessFreeStage();
    fs::remove_all(folder);
  }
  std::string folder;
};

TEST_F(Resync, EveryStepRunAgainFromOneFourAndEightStepsBackEndsInTheSameRecord) {
  const std::vector<CorpusRecording> corpus = ReadCorpus();
  ASSERT_GE(corpus.size(), 12u);
  for (const CorpusRecording& recording : corpus) {
    SCOPED_TRACE(recording.name);
    const std::string path = folder + "/given.replay";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << recording.bytes;
    Replay replay;
    std::string error;
    ASSERT_TRUE(LoadReplayFile(path, &replay, &error)) << error;
    const std::vector<ReplayInputs> steps = Inputs(replay);
    ASSERT_EQ(steps.size(), replay.stepCount);

    // One game after another in the one record, as a session plays them: a
    // new game owes nothing to how the last one ended (the network game's
    // and the abandoned one's quit prompts), and is recorded as a fresh
    // program would record it.
    HarnessBegin(HarnessOptions{});
    drawFrames = false;
    headlessGame = true;
    settings.enablemusic = false;
    // As a playback begins, without its reader: the steps are given here.
    BeginPlayback(replay, REPLAY_HEADLESS);
    replayMode = REPLAY_RECORD;
    recordingPath = folder + "/recorded.replay";

    std::vector<GameRecord> before;   // the record as each step began
    std::vector<RecorderMark> marks;  // and the recorder
    std::vector<bool> barrier;        // a step that changed the game's state or stage: never rolled across
    size_t rollbacks = 0;
    for (uint32_t n = 0; n < steps.size(); ++n) {
      before.push_back(game);
      marks.emplace_back();
      MarkRecorder(&marks.back());
      const int32_t state = gameState;
      const StageMap* loaded = stage;
      ASSERT_NO_FATAL_FAILURE(RunRecordedStep(steps[n]));
      barrier.push_back(gameState != state || stage != loaded || stepEvents.gameStarted || stepEvents.gameEnded);
      const GameRecord straight = game;
      const std::vector<uint8_t> straightBytes = Bytes(straight);
      for (uint32_t k : {1u, 4u, 8u}) {
        if (k > n + 1) continue;
        const uint32_t from = n + 1 - k;
        if (std::any_of(barrier.begin() + from, barrier.end(), [](bool b) { return b; })) continue;
        const int sounds = SoundsAskedFor();
        RecorderMark mark;
        MarkRecorder(&mark);
        game = before[from];
        RestoreRecorder(marks[from]);
        for (uint32_t m = from; m <= n; ++m) ASSERT_NO_FATAL_FAILURE(RunRecordedStep(steps[m], true));
        ASSERT_EQ(Bytes(game), straightBytes) << "step " << n << " run again from " << k << " back";
        ASSERT_TRUE(SameGameRecord(game, straight));
        EXPECT_EQ(SoundsAskedFor(), sounds) << "a re-run step's sound was asked for at step " << n;
        ++rollbacks;
        game = straight;
        RestoreRecorder(mark);
      }
    }
    EXPECT_GT(rollbacks, steps.size());   // most steps were rolled back over, three times
    // The recorder hashed the record at every checkpoint as the recording's
    // own were taken: what it wrote is the recording it was given.
    SaveRecording();
    Replay recorded;
    ASSERT_TRUE(LoadReplayFile(recordingPath, &recorded, &error)) << error;
    EXPECT_EQ(recorded.firstStep, replay.firstStep);
    EXPECT_EQ(recorded.stepCount, replay.stepCount);
    EXPECT_EQ(recorded.steps, replay.steps);
    EXPECT_EQ(recorded.finalTotal, replay.finalTotal);
    ASSERT_EQ(recorded.checkpoints.size(), replay.checkpoints.size());
    for (size_t c = 0; c < replay.checkpoints.size(); ++c) {
      EXPECT_EQ(recorded.checkpoints[c].step, replay.checkpoints[c].step);
      EXPECT_EQ(recorded.checkpoints[c].hash, replay.checkpoints[c].hash);
    }
    recordingPath.clear();
    HarnessFreeStage();
  }
}

}  // namespace
