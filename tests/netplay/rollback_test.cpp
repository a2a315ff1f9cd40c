// Rollback must end in the very game a straight run of the same inputs
// gives: the same record at every checkpoint and the same replay, however
// late the partner's inputs come and however wrong the guesses were.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "app/step_effects.h"
#include "app/replay.h"
#include "flow/game_state.h"
#include "harness.h"
#include "netplay/net_pad.h"
#include "netplay/rollback.h"
#include "settings/settings.h"
#include "sim/game_record.h"
#include "sim/step.h"
#include "world/stage.h"

namespace {

constexpr uint32_t STEPS = 420;   // the stage's fade-in, then six seconds of play
constexpr NetGameSetup SETUP = {77, 1, 1, 0, NET_JOIN_NEW};

uint32_t Code(int slot, uint32_t code) { return code << (2 * slot); }

// A player who walks one way for a while, then another, and strikes and jumps now and then.
uint32_t ScriptedInput(int player, uint32_t step) {
  static const int WAYS[] = {CONTROL_RIGHT, CONTROL_UP_RIGHT, CONTROL_DOWN, CONTROL_LEFT, CONTROL_RIGHT};
  const uint32_t span = player == 0 ? 37 : 23;
  const int way = WAYS[(step / span + player) % 5];
  uint32_t word = Code(way, step % span == 0 ? 1 : 2);
  if ((step + 5 * player) % 19 == 0) word |= Code(CONTROL_ATTACK, 3);
  if ((step + 3 * player) % 97 == 0) word |= Code(CONTROL_JUMP, 1);
  if (player == 1 && step == 300) word |= NET_PAD_SPACE;   // a pause, and on again
  if (player == 0 && step == 330) word |= NET_PAD_SPACE;
  return word;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Rollback : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* bin = std::getenv("DUNMARROW_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    ASSERT_EQ(chdir(bin), 0);
    for (Actor& actor : actors) actor = Actor{};
    ASSERT_TRUE(HarnessLoadActorModels());
  }
  static void TearDownTestSuite() { HarnessFreeActorModels(); }
  void SetUp() override {
    HarnessBegin(HarnessOptions{});
    drawFrames = false;
    headlessGame = true;
    settings.enablemusic = false;
    replayMode = REPLAY_RECORD;
    char pattern[] = "/tmp/dm-rollback-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    SaveRecording();
    recordingPath.clear();
    HarnessFreeStage();
    std::system(("rm -rf " + folder).c_str());
  }
  std::string folder;
};

// The same inputs with nothing guessed: what the rollback run must come to.
std::vector<uint32_t> StraightRun(const std::string& replay) {
  recordingPath = replay;
  BeginNetworkGameRecord(SETUP);
  std::vector<uint32_t> hashes;
  for (uint32_t n = 0; n < STEPS; ++n) {
    if (n % NET_HASH_STEPS == 0) hashes.push_back(HashGameRecord(game));
    PlayKeys keys{};
    ApplyNetPadInput(0, ScriptedInput(0, n), game.steps, &keys);
    ApplyNetPadInput(1, ScriptedInput(1, n), game.steps, &keys);
    pendingPlayKeys = keys;
    RunStep();
  }
  hashes.push_back(HashGameRecord(game));
  SaveRecording();
  return hashes;
}

RollbackSession session;   // large: the kept records

// The local player's next word, set on the pad as the keys would leave it.
void PadFromScript() {
  const uint32_t word = ScriptedInput(0, session.exchange.localCount);
  for (int slot = 0; slot < CONTROLS_PER_PLAYER; ++slot) {
    const uint32_t code = (word >> (2 * slot)) & 3u;
    session.pad.state[slot] = code == 3 ? 1 : static_cast<int32_t>(code);
    session.pad.releaseAfterStep[slot] = code == 3;
  }
  session.pad.playKeys = word & (NET_PAD_SPACE | NET_PAD_ESCAPE);
}

// Gives the session the partner's inputs up to (not including) step end.
void DeliverPartnerUpTo(uint32_t end) {
  while (session.exchange.partnerCount < end) {
    NetInputs inputs{};
    inputs.ackStep = session.exchange.localCount;
    inputs.firstStep = session.exchange.partnerCount;
    inputs.count = static_cast<uint8_t>(std::min<uint32_t>(end - inputs.firstStep, NET_INPUTS_MAX));
    for (uint32_t k = 0; k < inputs.count; ++k) inputs.inputs[k] = ScriptedInput(1, inputs.firstStep + k);
    if (TakeInputsMessage(&session.exchange, inputs) == 0) break;
  }
}

TEST_F(Rollback, LateAndWrongGuessesEndInTheStraightRunsGame) {
  const std::vector<uint32_t> straight = StraightRun(folder + "/straight.replay");
  for (uint32_t lagSteps : {0u, 3u, 12u}) {
    SCOPED_TRACE(testing::Message() << "partner " << lagSteps << " steps late");
    const std::string replay = folder + "/rollback-" + std::to_string(lagSteps) + ".replay";
    recordingPath = replay;
    BeginNetworkGameRecord(SETUP);
    BeginRollback(&session, nullptr, 0, 0);
    std::vector<uint32_t> hashes;
    uint32_t frames = 0;
    while (session.present < STEPS && frames < 20 * STEPS) {
      ++frames;
      // The lag wanders, so that inputs come in bursts as they do off a network.
      const uint32_t lag = lagSteps == 0 ? 0 : (frames * 7) % (lagSteps + 1);
      DeliverPartnerUpTo(session.present > lag ? session.present - lag : 0);
      const uint32_t before = session.present;
      BeginRollbackFrame(&session, STEP_SECONDS * 1.001f);
      while (RollbackStepDue(session)) {
        if (RollbackNeedsLocalInput(session)) PadFromScript();
        if (!RunRollbackStep(&session)) break;
      }
      EndRollbackFrame(&session);
      if (session.present == before) DeliverPartnerUpTo(session.present + 1);   // a step outside play waits
    }
    ASSERT_EQ(session.present, STEPS);
    DeliverPartnerUpTo(STEPS);
    CorrectGuesses(&session);
    EXPECT_EQ(session.confirmed, STEPS);
    EXPECT_EQ(session.end, ROLLBACK_RUNNING) << session.failure;
    EXPECT_EQ(HashGameRecord(game), straight.back());
    if (lagSteps > 0) {
      EXPECT_GT(session.stats.rollbacks, 0u);
      EXPECT_LE(session.stats.longestRerun, NET_ROLLBACK_WINDOW);
    }
    // Every checkpoint the session hashed for the partner is the straight run's.
    for (uint32_t k = 0; k < NET_HASHES_KEPT; ++k) {
      if (session.ownHashStep[k] == 0) continue;
      const uint32_t step = session.ownHashStep[k] - 1;
      EXPECT_EQ(session.ownHash[k], straight[step / NET_HASH_STEPS]) << "step " << step;
    }
    EndRollback(&session);
    SaveRecording();
    // What was recorded is the game as it finally stood, not its guesses.
    EXPECT_TRUE(ReadFile(replay) == ReadFile(folder + "/straight.replay")) << "the replays differ";
    HarnessFreeStage();
  }
}

TEST_F(Rollback, APartnerFarBehindMakesTheGameWaitAtTheWindow) {
  BeginNetworkGameRecord(SETUP);
  BeginRollback(&session, nullptr, 0, 0);
  // Into play first, with the partner keeping up.
  for (int frame = 0; frame < 200 && gameState != GAME_PLAY; ++frame) {
    DeliverPartnerUpTo(session.present + 1);
    RunRollbackFrame(&session, STEP_SECONDS * 1.001f);
  }
  ASSERT_EQ(gameState, GAME_PLAY);
  const uint32_t known = session.exchange.partnerCount;
  for (int frame = 0; frame < 100; ++frame) RunRollbackFrame(&session, STEP_SECONDS * 1.001f);
  EXPECT_EQ(session.exchange.localCount, known + NET_ROLLBACK_WINDOW);
  EXPECT_LE(session.present, known + NET_ROLLBACK_WINDOW);
  EXPECT_GT(session.stats.framesWaited, 0u);
  EXPECT_EQ(session.end, ROLLBACK_RUNNING);
  EndRollback(&session);
}

// A partner whose inputs always come a few steps later than the path
// explains is behind: this game slows a little instead of running on to the
// window and rolling back ever further.
TEST_F(Rollback, AGameAheadOfItsPartnerSlowsDown) {
  struct PaceCase {
    uint32_t behind;   // steps the partner's inputs trail ours
    bool slows;
  };
  for (const PaceCase& c : {PaceCase{0, false}, PaceCase{6, true}}) {
    SCOPED_TRACE(testing::Message() << "partner " << c.behind << " steps behind");
    BeginNetworkGameRecord(SETUP);
    BeginRollback(&session, nullptr, 0, 0);
    for (int frame = 0; frame < 200 && gameState != GAME_PLAY; ++frame) {
      DeliverPartnerUpTo(session.present + 1);
      RunRollbackFrame(&session, STEP_SECONDS * 1.001f);
    }
    ASSERT_EQ(gameState, GAME_PLAY);
    const uint32_t start = session.present;
    constexpr int FRAMES = 240;
    for (int frame = 0; frame < FRAMES; ++frame) {
      const uint32_t local = session.exchange.localCount;
      DeliverPartnerUpTo(local > c.behind ? local - c.behind : 0);
      RunRollbackFrame(&session, STEP_SECONDS * 1.001f);
    }
    const uint32_t run = session.present - start;
    if (c.slows) {
      EXPECT_GT(session.stats.stepsSlowed, 0u);
      EXPECT_LT(run, FRAMES * 0.97);   // a little slower,
      EXPECT_GT(run, FRAMES * 0.8);    // not stopped
      EXPECT_EQ(session.stats.framesWaited, 0u) << "it ran into the window";
    } else {
      EXPECT_EQ(session.stats.stepsSlowed, 0u);
      EXPECT_GE(run, static_cast<uint32_t>(FRAMES - 1));
    }
    EndRollback(&session);
    HarnessFreeStage();
  }
}

}  // namespace
