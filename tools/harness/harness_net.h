// A network game between two harnesses: the host's bot plays hero 1, the
// joiner's hero 2, through the game's state machine and the rollback session,
// in real time. Each prints the stage's final line, the same on both sides.
#pragma once

#include <cstdint>
#include <string>

#include "harness.h"
#include "net/net_link.h"

struct HarnessNetOptions {
  bool host = false;
  uint16_t port = 0;            // host: where to wait (0: a port the system picks, printed)
  std::string address;          // join or watch: "host:port"
  bool watch = false;           // only watch the game at address
  float stallAt = -1.0f;        // tests: a watcher stops taking anything at this second of its run...
  float stallFor = 0.0f;        // ...for this long
  int stage = 1;                // host: the stage to play
  float seconds = 600.0f;       // host: the wait for a partner, then the play limit; join: the wait
  uint32_t inputDelay = 2;      // host: steps
  uint32_t rejoinWaitMs = NET_REJOIN_LIMIT_MS;   // host: how long a lost partner may take to come back
  std::string recordFile;       // the game's replay, when given
  std::string version;          // tests: the version to claim instead of this game's
  int64_t desyncAt = -1;        // tests: this side's game is changed at this step, as a fault would
};

// Exit status as the harness's: 0 cleared, 2 not cleared, 1 no game (nobody
// joined, nobody to join, refused, the partner lost or the games disagreed).
int HarnessNetworkGame(const HarnessOptions& options, const HarnessNetOptions& net);
