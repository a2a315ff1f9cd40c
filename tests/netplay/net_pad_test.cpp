// The word a step of a network game carries for one player, and what it does
// to the control slots on both machines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/actor_sound.h"
#include "app/controls.h"
#include "app/step_effects.h"
#include "netplay/net_pad.h"
#include "netplay/rollback.h"
#include "scene/hit_sparks.h"
#include "scene/shake.h"
#include "sim/game_record.h"
#include "sim/step.h"

namespace {

// One event between two steps: a slot pressed (+) or released (-), or a play key.
struct PadEvent {
  int slot;   // -1: a play key
  bool pressed;
  int key;
};

struct PadCase {
  const char* what;
  std::vector<std::vector<PadEvent>> betweenSteps;   // the events before each step
  std::vector<uint32_t> words;                       // the word each step carries
};

uint32_t Code(int slot, uint32_t code) { return code << (2 * slot); }

TEST(NetPad, EachStepsWordHoldsWhatThePlayerDid) {
  const PadCase cases[] = {
      {"a press, held, then let go",
       {{{CONTROL_ATTACK, true, 0}}, {}, {{CONTROL_ATTACK, false, 0}}},
       {Code(CONTROL_ATTACK, 1), Code(CONTROL_ATTACK, 2), 0}},
      {"a tap between two steps is never lost",
       {{{CONTROL_JUMP, true, 0}, {CONTROL_JUMP, false, 0}}, {}},
       {Code(CONTROL_JUMP, 3), 0}},
      {"a tap then a press again is one press, held",
       {{{CONTROL_JUMP, true, 0}, {CONTROL_JUMP, false, 0}, {CONTROL_JUMP, true, 0}}, {}},
       {Code(CONTROL_JUMP, 1), Code(CONTROL_JUMP, 2)}},
      {"player 2's layout drives the same hero",
       {{{CONTROLS_PER_PLAYER + CONTROL_RIGHT, true, 0}}, {}},
       {Code(CONTROL_RIGHT, 1), Code(CONTROL_RIGHT, 2)}},
      {"Space and Escape reach one step each",
       {{{-1, true, 32}}, {{-1, true, 27}}, {}},
       {NET_PAD_SPACE, NET_PAD_ESCAPE, 0}},
      {"a slot out of range does nothing",
       {{{CONTROL_SLOT_COUNT, true, 0}, {-5, true, 0}}},
       {0}},
  };
  for (const PadCase& c : cases) {
    SCOPED_TRACE(c.what);
    NetPad pad;
    ResetNetPad(&pad);
    ASSERT_EQ(c.betweenSteps.size(), c.words.size());
    for (size_t step = 0; step < c.words.size(); ++step) {
      for (const PadEvent& e : c.betweenSteps[step]) {
        if (e.slot == -1 && e.key != 0)
          NetPadPlayKey(&pad, e.key);
        else
          NetPadSlot(&pad, e.slot, e.pressed);
      }
      EXPECT_EQ(TakeNetPadInput(&pad), c.words[step]) << "step " << step;
    }
  }
}

TEST(NetPad, AWordSetsThatPlayersSlotsAndStampsFreshPresses) {
  ResetControls();
  PlayKeys keys{};
  const uint32_t step = 600;
  const int32_t before = game.controls.pressTicks[CONTROLS_PER_PLAYER + CONTROL_ATTACK];
  ApplyNetPadInput(1, Code(CONTROL_ATTACK, 3) | Code(CONTROL_LEFT, 2) | NET_PAD_ESCAPE | 0xFF000000u, step, &keys);
  const int attack = CONTROLS_PER_PLAYER + CONTROL_ATTACK;
  EXPECT_EQ(game.controls.state[attack], 1);   // a tap is a press to the step
  EXPECT_EQ(game.controls.pressTicks[attack], static_cast<int32_t>(StepClockMs(step)));
  EXPECT_EQ(game.controls.previousPressTicks[attack], before);
  EXPECT_EQ(game.controls.state[CONTROLS_PER_PLAYER + CONTROL_LEFT], 2);
  ASSERT_EQ(keys.count, 1);
  EXPECT_EQ(keys.keys[0], 27);
  // Player 1's slots are untouched, whatever the stray high bits said.
  for (int slot = 0; slot < CONTROLS_PER_PLAYER; ++slot) EXPECT_EQ(game.controls.state[slot], 0) << slot;
}

TEST(NetPad, TheGuessHoldsWhatIsDownAndDropsFreshPressesAndKeys) {
  struct GuessCase {
    uint32_t lastKnown;
    uint32_t guess;
  };
  const GuessCase cases[] = {
      {0, 0},
      {Code(CONTROL_RIGHT, 1), Code(CONTROL_RIGHT, 2)},
      {Code(CONTROL_RIGHT, 2) | Code(CONTROL_ATTACK, 3), Code(CONTROL_RIGHT, 2)},
      {NET_PAD_SPACE | NET_PAD_ESCAPE | Code(CONTROL_DOWN, 2), Code(CONTROL_DOWN, 2)},
  };
  for (const GuessCase& c : cases) EXPECT_EQ(GuessPartnerInput(c.lastKnown), c.guess) << std::hex << c.lastKnown;
}

// Steps run again by rollback were seen and heard the first time.
TEST(NetPad, StepsRunAgainMakeNoSoundSparkOrShake) {
  StepEvents events{};
  AskForSound(&events, 0, 1.0f, 1.0f, 0.0f, 0.0f);
  AskForSpark(&events, 1.0f, 1.0f, 1.0f, 1.0f, -1);
  AskForShake(&events, 1.0f);
  for (bool rerun : {false, true}) {
    SCOPED_TRACE(rerun ? "run again" : "first run");
    ResetSoundRequests();
    ClearHitSparks();
    ClearScreenShake();
    PlayStepEvents(events, rerun ? STEP_EVENTS_LIGHTS_ONLY : STEP_EVENTS_ALL);
    int sparks = 0;
    for (const HitSpark& spark : hitSparks) sparks += HitSparkShows(spark) ? 1 : 0;
    EXPECT_EQ(soundRequests[0], rerun ? 0 : 1);
    EXPECT_EQ(sparks, rerun ? 0 : 1);
    EXPECT_EQ(screenShake.strength > 0.0f, !rerun);
  }
}

}  // namespace
