#include "net/input_exchange.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

uint32_t InputOf(int side, uint32_t step) { return (step * 2654435761u) ^ (side ? 0xabcdu : 0x1234u); }

struct InFlight {
  uint32_t arrives;   // tick
  int to;             // side
  NetInputs inputs;
};

struct Channel {
  uint32_t dropPercent;
  uint32_t duplicatePercent;
  uint32_t delayTicks;    // one way
  uint32_t jitterTicks;   // added at random: reorders
};

// A small generator of its own so the cases are the same everywhere.
uint32_t Next(uint32_t* state) {
  *state = *state * 1103515245u + 12345u;
  return (*state >> 16) & 0x7fff;
}

// Two sides add inputs when they may and send a datagram every tick through
// a channel that loses, repeats, delays and reorders; both must end knowing
// every input of the other exactly as it was made.
TEST(InputExchange, BothSidesLearnEveryInputThroughABadChannel) {
  const Channel channels[] = {
      {0, 0, 0, 0}, {5, 0, 3, 0}, {10, 10, 9, 4}, {10, 5, 1, 8}, {0, 50, 2, 6},
  };
  for (const Channel& channel : channels) {
    InputExchange side[2];
    ResetInputExchange(&side[0]);
    ResetInputExchange(&side[1]);
    std::vector<InFlight> flight;
    uint32_t random = 7 + channel.dropPercent * 31 + channel.delayTicks;
    const uint32_t STEPS = 600;
    uint32_t tick = 0;
    for (; tick < 20000 && (side[0].partnerCount < STEPS || side[1].partnerCount < STEPS); ++tick) {
      for (int s = 0; s < 2; ++s) {
        if (side[s].localCount < STEPS) AddLocalInput(&side[s], InputOf(s, side[s].localCount));
        NetMessage message;
        if (!BuildInputsMessage(side[s], &message)) continue;
        const int copies = Next(&random) % 100 < channel.duplicatePercent ? 2 : 1;
        for (int c = 0; c < copies; ++c) {
          if (Next(&random) % 100 < channel.dropPercent) continue;
          const uint32_t jitter = channel.jitterTicks ? Next(&random) % (channel.jitterTicks + 1) : 0;
          flight.push_back({tick + channel.delayTicks + jitter, 1 - s, message.inputs});
        }
      }
      for (size_t k = 0; k < flight.size();) {
        if (flight[k].arrives <= tick) {
          TakeInputsMessage(&side[flight[k].to], flight[k].inputs);
          flight.erase(flight.begin() + static_cast<long>(k));
        } else {
          ++k;
        }
      }
      // The window holds: neither side ever runs further ahead than it allows.
      for (int s = 0; s < 2; ++s) ASSERT_LE(side[s].localCount, side[s].partnerCount + NET_ROLLBACK_WINDOW);
    }
    SCOPED_TRACE(testing::Message() << "drop " << channel.dropPercent << "% delay " << channel.delayTicks);
    ASSERT_EQ(side[0].partnerCount, STEPS);
    ASSERT_EQ(side[1].partnerCount, STEPS);
    // Each side checks what it still keeps of the other's history.
    for (int s = 0; s < 2; ++s)
      for (uint32_t step = STEPS - NET_ROLLBACK_WINDOW; step < STEPS; ++step) {
        uint32_t input = 0;
        ASSERT_TRUE(PartnerInputAt(side[s], step, &input));
        EXPECT_EQ(input, InputOf(1 - s, step)) << "side " << s << " step " << step;
      }
  }
}

// Every datagram a forger could make: none may change a known input or skip ahead.
TEST(InputExchange, KnownStepsNeverChangeAndGapsAreNotTaken) {
  InputExchange exchange;
  ResetInputExchange(&exchange);
  NetInputs run{};
  run.firstStep = 0;
  run.count = 4;
  for (uint32_t k = 0; k < 4; ++k) run.inputs[k] = 100 + k;
  EXPECT_EQ(TakeInputsMessage(&exchange, run), 4u);

  struct Case {
    const char* what;
    uint32_t firstStep;
    uint8_t count;
    uint32_t added;
  };
  const Case cases[] = {
      {"the same run again", 0, 4, 0},
      {"an older run rewritten", 1, 3, 0},
      {"a run after a gap", 5, 3, 0},
      {"a run overlapping the known end", 2, 4, 2},
  };
  for (const Case& c : cases) {
    NetInputs forged{};
    forged.firstStep = c.firstStep;
    forged.count = c.count;
    for (uint32_t k = 0; k < c.count; ++k) forged.inputs[k] = 900 + c.firstStep + k;
    EXPECT_EQ(TakeInputsMessage(&exchange, forged), c.added) << c.what;
  }
  uint32_t input = 0;
  for (uint32_t step = 0; step < 4; ++step) {
    ASSERT_TRUE(PartnerInputAt(exchange, step, &input));
    EXPECT_EQ(input, 100 + step);
  }
  ASSERT_TRUE(PartnerInputAt(exchange, 5, &input));
  EXPECT_EQ(input, 905u);   // from the overlapping run, step 5 of 2..5
  EXPECT_FALSE(PartnerInputAt(exchange, 6, &input));
  EXPECT_EQ(input, 905u);   // predicted: the last known
}

TEST(InputExchange, AnAcknowledgementBeyondWhatWasSentIsClamped) {
  InputExchange exchange;
  ResetInputExchange(&exchange);
  for (uint32_t k = 0; k < 5; ++k) ASSERT_TRUE(AddLocalInput(&exchange, k));
  NetInputs forged{};
  forged.ackStep = 1000000;
  forged.firstStep = 0;
  forged.count = 1;
  TakeInputsMessage(&exchange, forged);
  EXPECT_EQ(exchange.partnerHas, 5u);
  NetMessage message;
  ASSERT_TRUE(BuildInputsMessage(exchange, &message));   // still carries our acknowledgement
  EXPECT_EQ(message.inputs.ackStep, 1u);
}

TEST(InputExchange, ASilentPartnerStopsUsAtTheWindow) {
  InputExchange exchange;
  ResetInputExchange(&exchange);
  uint32_t added = 0;
  while (AddLocalInput(&exchange, added)) ++added;
  EXPECT_EQ(added, NET_ROLLBACK_WINDOW);
  EXPECT_FALSE(CanAddLocalInput(exchange));
}

}  // namespace
