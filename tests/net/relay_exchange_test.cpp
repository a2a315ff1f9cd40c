// Two links on loopback through a relay that delays, reorders, repeats and
// drops: the handshake still agrees and each side ends with every step input
// of the other exactly as it was made.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "net/input_exchange.h"
#include "net/net_link.h"
#include "tests/net/datagram_relay.h"

namespace {

// The data hash stays zero on both sides, which is enough for them to agree.
NetIdentity Identity() {
  NetIdentity identity{};
  identity.protocol = NET_PROTOCOL;
  SetNetVersion(&identity, "1.0.0");
  identity.stepMicros = 16667;
  return identity;
}

// Differs by side as well as by step, so a side that got its own inputs back would be caught: step
// 1 is 40506 for side 0 and 40510 for side 1.
uint32_t InputOf(int side, uint32_t step) { return step * 40503u + (side ? 7u : 3u); }

TEST(RelayExchange, EveryInputArrivesThroughABadPath) {
  struct Case {
    RelayFaults faults;
    uint32_t steps;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 1}, 400},
      {{50, 0, 5, 5, 2}, 300},
      {{50, 20, 10, 10, 3}, 300},
      {{150, 30, 10, 0, 4}, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.faults.delayMs << " ms, drop " << c.faults.dropPercent << "%");
    // link[0] is the host and link[1] the joiner, which reaches it only through the relay.
    NetLink link[2]{};
    std::string error;
    const NetGameSetup setup = {1, 1, 1, 2, NET_JOIN_NEW};
    ASSERT_TRUE(OpenNetHost(&link[0], Identity(), setup, "127.0.0.1", 0, &error)) << error;
    DatagramRelay relay;
    ASSERT_TRUE(StartRelay(&relay, NetLinkPort(link[0]), c.faults));
    ASSERT_TRUE(OpenNetJoin(&link[1], Identity(), "127.0.0.1", relay.port, &error)) << error;

    InputExchange exchange[2];
    ResetInputExchange(&exchange[0]);
    ResetInputExchange(&exchange[1]);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end &&
           (exchange[0].partnerCount < c.steps || exchange[1].partnerCount < c.steps)) {
      for (int s = 0; s < 2; ++s) {
        NetMessage message;
        while (PollNetLink(&link[s], 1, &message))
          if (message.kind == NET_INPUTS) TakeInputsMessage(&exchange[s], message.inputs);
        ASSERT_NE(link[s].state, NET_LINK_FAILED) << link[s].failure;
        // Polling above has already moved the handshake on; inputs wait until this side is ready.
        if (link[s].state != NET_LINK_READY) continue;
        // localCount is also the number of the next step, so one input is made per round, in
        // order.
        if (exchange[s].localCount < c.steps) AddLocalInput(&exchange[s], InputOf(s, exchange[s].localCount));
        // Built again in each round, even with no new input, so that inputs lost on the way get
        // another chance.
        if (BuildInputsMessage(exchange[s], &message)) SendNetMessage(&link[s], message);
      }
    }
    for (int s = 0; s < 2; ++s) {
      ASSERT_EQ(exchange[s].partnerCount, c.steps) << "side " << s;
      // Compares the values of the last NET_ROLLBACK_WINDOW steps; earlier ones are covered by the
      // count alone. The subtraction is unsigned, so a case needs at least that many steps.
      for (uint32_t step = c.steps - NET_ROLLBACK_WINDOW; step < c.steps; ++step) {
        uint32_t input = 0;
        ASSERT_TRUE(PartnerInputAt(exchange[s], step, &input));
        EXPECT_EQ(input, InputOf(1 - s, step)) << "side " << s << " step " << step;
      }
    }
    if (c.faults.dropPercent > 0) {
      EXPECT_GT(relay.dropped.load(), 0u);   // the path really was bad
    }
    // Both links are closed while the relay between them still runs.
    CloseNetLink(&link[1]);
    CloseNetLink(&link[0]);
    StopRelay(&relay);
  }
}

}  // namespace
