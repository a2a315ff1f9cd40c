// A partner whose inputs stop for a while and then come back in a burst:
// the game waits at the window meanwhile, and once the inputs are back it
// goes on at its own pace. Real time spent waiting is not owed afterwards, or
// the first frames after the return would race through the lost second.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "actors/actor.h"
#include "app/step_effects.h"
#include "app/frame_timer.h"
#include "app/replay.h"
#include "flow/game_state.h"
#include "harness.h"
#include "net/input_exchange.h"
#include "netplay/rollback.h"
#include "settings/settings.h"
#include "sim/game_record.h"
#include "sim/step_input.h"

namespace {

constexpr NetGameSetup SETUP = {91, 1, 1, 0, NET_JOIN_NEW};
// The most steps one frame may run: a frame's time is clamped to MAX_FRAME_DELTA.
constexpr uint32_t CLAMPED_FRAME_STEPS = static_cast<uint32_t>(MAX_FRAME_DELTA * STEPS_PER_SECOND + 0.5f);

RollbackSession session;   // large: the kept records

// The partner walks right and strikes now and then; any word will do.
uint32_t PartnerInput(uint32_t step) {
  uint32_t word = 2u << (2 * CONTROL_RIGHT);
  if (step % 29 == 0) word |= 3u << (2 * CONTROL_ATTACK);
  return word;
}

void DeliverPartnerUpTo(uint32_t end) {
  while (session.exchange.partnerCount < end) {
    NetInputs inputs{};
    inputs.ackStep = session.exchange.localCount;
    inputs.firstStep = session.exchange.partnerCount;
    inputs.count = static_cast<uint8_t>(std::min<uint32_t>(end - inputs.firstStep, NET_INPUTS_MAX));
    for (uint32_t k = 0; k < inputs.count; ++k) inputs.inputs[k] = PartnerInput(inputs.firstStep + k);
    if (TakeInputsMessage(&session.exchange, inputs) == 0) break;
  }
}

class NetStall : public testing::Test {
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
    recordingPath.clear();   // nothing written
  }
  void TearDown() override { HarnessFreeStage(); }
};

TEST_F(NetStall, NoFrameAfterTheReturnRunsMoreThanOneClampedFramesSteps) {
  struct FrameCase {
    const char* name;
    float seconds;   // each frame's real time, before the clamp
  };
  const FrameCase cases[] = {
      {"60 frames a second", STEP_SECONDS * 1.001f},
      {"30 frames a second", 1.0f / 30.0f},
      {"hitches of a quarter second", 0.25f},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    BeginNetworkGameRecord(SETUP);
    BeginRollback(&session, nullptr, 0, 0);
    for (int frame = 0; frame < 400 && gameState != GAME_PLAY; ++frame) {
      DeliverPartnerUpTo(session.present + 1);
      RunRollbackFrame(&session, c.seconds);
    }
    ASSERT_EQ(gameState, GAME_PLAY);

    // A second with nothing from the partner, who plays on meanwhile; long
    // enough, at any frame rate, for this game to stand waiting at the window.
    const uint32_t known = session.exchange.partnerCount;
    float stalled = 0.0f;
    for (int frame = 0; frame < 1000 && (stalled < 1.0f || session.stats.framesWaited == 0); ++frame) {
      RunRollbackFrame(&session, c.seconds);
      stalled += c.seconds;
    }
    ASSERT_GT(session.stats.framesWaited, 0u) << "the stall never made the game wait";
    ASSERT_LE(session.present, known + NET_ROLLBACK_WINDOW);
    uint32_t partnerPresent = known + static_cast<uint32_t>(stalled * STEPS_PER_SECOND);

    // The partner's second comes in a burst, then its inputs keep up.
    const uint32_t returnedAt = session.present;
    uint32_t most = 0;
    for (int frame = 0; frame < 120; ++frame) {
      DeliverPartnerUpTo(partnerPresent);
      const int steps = RunRollbackFrame(&session, c.seconds);
      ASSERT_GE(steps, 0);
      EXPECT_LE(static_cast<uint32_t>(steps), CLAMPED_FRAME_STEPS) << "frame " << frame << " after the return";
      most = std::max(most, static_cast<uint32_t>(steps));
      partnerPresent += static_cast<uint32_t>(steps);
    }
    EXPECT_EQ(session.end, ROLLBACK_RUNNING) << session.failure;
    // It did go on: the check above is not met by a game that stays stopped.
    EXPECT_GT(most, 0u);
    EXPECT_GE(session.present - returnedAt, 100u);
    EndRollback(&session);
    HarnessFreeStage();
  }
}

}  // namespace
