/*
 * Drives real links over loopback through handshake, refusal, lookup and timeout, all from the
 * test's own thread. A link makes progress when PollNetLink is called on it, so the tests poll
 * both ends in turn and watch the state field for NET_LINK_READY or NET_LINK_FAILED. Hosts open on
 * port 0 and the joiner is given whatever NetLinkPort reports, so the host has to be opened first.
 * Waits have a deadline, so a link that gets stuck fails its test instead of hanging the run.
 */
#include "net/net_link.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/net/datagram_relay.h"
#include <vector>

namespace {

// Everything but the version is fixed, so two identities made here can differ only in the version,
// and a refusal between them must come from it.
NetIdentity Identity(const char* version) {
  NetIdentity identity{};
  identity.protocol = NET_PROTOCOL;
  SetNetVersion(&identity, version);
  identity.dataHash = 99;
  identity.stepMicros = 16667;
  return identity;
}

const NetGameSetup SETUP = {4242, 1, 1, 2, NET_JOIN_NEW};

// Both links serviced in turn until done() or the deadline; true when done.
template <typename Done>
bool RunBoth(NetLink* a, NetLink* b, Done done, std::vector<NetMessage>* toB = nullptr, int ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  NetMessage message;
  while (std::chrono::steady_clock::now() < end) {
    // Drains a completely and throws its messages away; only b's can be collected. A test that
    // wants to read what arrived must therefore pass the receiving link as b. done() is asked
    // after both are drained, so it sees the states left by a whole round.
    while (PollNetLink(a, 5, &message)) {
    }
    while (PollNetLink(b, 5, &message))
      if (toB) toB->push_back(message);
    if (done()) return true;
  }
  return false;
}

// Closes both links when a test leaves early through an ASSERT, the joiner before the host. If
// OpenPair fails, this also closes a link that was never opened, so CloseNetLink has to accept a
// zeroed one.
struct Pair {
  NetLink host{};
  NetLink joiner{};
  ~Pair() {
    CloseNetLink(&joiner);
    CloseNetLink(&host);
  }
};

// Only opens the two ends; the handshake happens later, while they are polled. ADD_FAILURE and a
// bool are used because the fatal ASSERT macros need a function returning void, so callers must
// wrap the call in ASSERT_TRUE.
bool OpenPair(Pair* pair, const char* hostVersion, const char* joinerVersion) {
  std::string error;
  if (!OpenNetHost(&pair->host, Identity(hostVersion), SETUP, "127.0.0.1", 0, &error)) {
    ADD_FAILURE() << error;
    return false;
  }
  if (!OpenNetJoin(&pair->joiner, Identity(joinerVersion), "127.0.0.1", NetLinkPort(pair->host), &error)) {
    ADD_FAILURE() << error;
    return false;
  }
  return true;
}

TEST(NetLink, TheSameGamesAgreeAndTheJoinerLearnsTheSetup) {
  Pair pair;
  ASSERT_TRUE(OpenPair(&pair, "1.0.0", "1.0.0"));
  ASSERT_NE(NetLinkPort(pair.host), 0);
  ASSERT_TRUE(RunBoth(&pair.host, &pair.joiner, [&] {
    return pair.host.state == NET_LINK_READY && pair.joiner.state == NET_LINK_READY;
  })) << pair.host.failure << " / " << pair.joiner.failure;
  EXPECT_EQ(pair.joiner.setup.seed, SETUP.seed);
  EXPECT_EQ(pair.joiner.setup.difficulty, SETUP.difficulty);
  EXPECT_EQ(pair.joiner.setup.inputDelay, SETUP.inputDelay);
  // The identity travels both ways: the host also keeps what the joiner said about itself.
  EXPECT_STREQ(pair.host.partner.version, "1.0.0");

  // Game messages pass once the two agree, inputs included.
  NetMessage inputs{};
  inputs.kind = NET_INPUTS;
  // Three inputs from step 10 cover steps 10, 11 and 12. Only the last is not zero, so a lost or
  // shifted entry shows up in the check of inputs[2].
  inputs.inputs.firstStep = 10;
  inputs.inputs.count = 3;
  inputs.inputs.inputs[2] = 0x5a5a;
  SendNetMessage(&pair.host, inputs);
  std::vector<NetMessage> heard;
  ASSERT_TRUE(RunBoth(&pair.host, &pair.joiner, [&] { return !heard.empty(); }, &heard));
  EXPECT_EQ(heard[0].kind, NET_INPUTS);
  EXPECT_EQ(heard[0].inputs.firstStep, 10u);
  EXPECT_EQ(heard[0].inputs.inputs[2], 0x5a5au);
}

TEST(NetLink, AnotherVersionIsRefusedNamingBothVersionsAndTheHostWaitsOn) {
  Pair pair;
  ASSERT_TRUE(OpenPair(&pair, "1.1.0", "1.0.9"));
  // Both conditions are needed, since the two ends learn of the refusal at different moments. The
  // host notes it in refused and keeps its state, while for the joiner it is final.
  ASSERT_TRUE(RunBoth(&pair.host, &pair.joiner, [&] {
    return !pair.host.refused.empty() && pair.joiner.state == NET_LINK_FAILED;
  }));
  EXPECT_EQ(pair.host.state, NET_LINK_WAITING);
  // Either player may be the one with the wrong version, so both texts must name both.
  for (const std::string& said : {pair.host.refused, pair.joiner.failure}) {
    EXPECT_NE(said.find("1.1.0"), std::string::npos) << said;
    EXPECT_NE(said.find("1.0.9"), std::string::npos) << said;
  }
  // A joiner that fits is taken after the one refused.
  NetLink second{};
  std::string error;
  ASSERT_TRUE(OpenNetJoin(&second, Identity("1.1.0"), "127.0.0.1", NetLinkPort(pair.host), &error)) << error;
  EXPECT_TRUE(RunBoth(&pair.host, &second, [&] {
    return pair.host.state == NET_LINK_READY && second.state == NET_LINK_READY;
  }));
  // Pair owns only its own two links, so this third one is closed by hand.
  CloseNetLink(&second);
}

TEST(NetLink, ASecondJoinerIsToldTheHostAlreadyHasAPartner) {
  Pair pair;
  ASSERT_TRUE(OpenPair(&pair, "1.0.0", "1.0.0"));
  ASSERT_TRUE(RunBoth(&pair.host, &pair.joiner, [&] {
    return pair.host.state == NET_LINK_READY && pair.joiner.state == NET_LINK_READY;
  }));
  NetLink second{};
  std::string error;
  ASSERT_TRUE(OpenNetJoin(&second, Identity("1.0.0"), "127.0.0.1", NetLinkPort(pair.host), &error)) << error;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  NetMessage message;
  // RunBoth handles two links, so the three are polled by hand. The first joiner is polled too, so
  // that its connection stays serviced while the host turns the second away.
  while (second.state != NET_LINK_FAILED && std::chrono::steady_clock::now() < end) {
    PollNetLink(&pair.host, 2, &message);
    PollNetLink(&pair.joiner, 2, &message);
    PollNetLink(&second, 2, &message);
  }
  EXPECT_EQ(second.state, NET_LINK_FAILED);
  EXPECT_EQ(second.failureSaid.id, NET_SAY_REFUSED_BUSY);
  EXPECT_EQ(second.failure, "The host already has a partner.");
  // Turning away the second joiner must leave the first pair as it was.
  EXPECT_EQ(pair.host.state, NET_LINK_READY);
  EXPECT_EQ(pair.joiner.state, NET_LINK_READY);
  CloseNetLink(&second);
}

TEST(NetLink, TheInputDelayForARoundTripCoversTheOneWayFlight) {
  struct Case {
    uint32_t roundTripMs;
    uint8_t steps;
  };
  // At 60 steps a second: one step more than a one-way flight takes, 1 to 8.
  const Case cases[] = {{0, 1}, {1, 2}, {33, 2}, {34, 3}, {100, 4}, {200, 7}, {233, 8}, {600, 8}, {100000, 8}};
  // Half the round trip is rounded up to whole steps of 16.667 ms, then one is added. 33 ms gives
  // 16.5 ms one way, which fits one step, so 2; 34 ms gives 17 ms, which needs two, so 3. 233 ms
  // needs seven steps and reaches 8, the ceiling that longer trips stay at.
  for (const Case& c : cases) EXPECT_EQ(InputDelayForRoundTrip(c.roundTripMs, 16667), c.steps) << c.roundTripMs;
  // A step length of zero gives the smallest delay, whatever the round trip.
  EXPECT_EQ(InputDelayForRoundTrip(500, 0), 1);
}

// A host asked for "auto" chooses at the handshake and the joiner learns it:
// small on loopback, large through a relay 100 ms each way.
TEST(NetLink, AnAutoDelayIsChosenFromTheRoundTripAtTheHandshake) {
  struct Case {
    int delayMs;
    uint8_t fewest, most;
  };
  // With 100 ms each way the round trip is at least 200 ms, for which InputDelayForRoundTrip gives
  // 7. The ranges leave room for the trip being measured on a live connection.
  for (const Case& c : {Case{0, 1, 2}, Case{100, 6, 8}}) {
    SCOPED_TRACE(c.delayMs);
    NetGameSetup setup = SETUP;
    setup.inputDelay = NET_INPUT_DELAY_AUTO;
    NetLink host{}, joiner{};
    std::string error;
    ASSERT_TRUE(OpenNetHost(&host, Identity("1.0.0"), setup, "127.0.0.1", 0, &error)) << error;
    DatagramRelay relay;
    ASSERT_TRUE(StartRelay(&relay, NetLinkPort(host), RelayFaults{c.delayMs, 0, 0, 0, 1}));
    // The joiner is given the relay's port, not the host's, so its traffic takes the delayed path.
    ASSERT_TRUE(OpenNetJoin(&joiner, Identity("1.0.0"), "127.0.0.1", relay.port, &error)) << error;
    // EXPECT rather than ASSERT, so that a failed handshake still reaches the closes and StopRelay
    // below.
    EXPECT_TRUE(RunBoth(&host, &joiner, [&] {
      return host.state == NET_LINK_READY && joiner.state == NET_LINK_READY;
    }));
    EXPECT_EQ(joiner.setup.inputDelay, host.setup.inputDelay);
    EXPECT_GE(host.setup.inputDelay, c.fewest) << host.delayRoundTripMs << " ms";
    EXPECT_LE(host.setup.inputDelay, c.most) << host.delayRoundTripMs << " ms";
    CloseNetLink(&joiner);
    CloseNetLink(&host);
    StopRelay(&relay);
  }
}

TEST(NetLink, NobodyToJoinIsSaidWithinTheSilenceLimit) {
  // A port that was just free: bind, learn it, close.
  NetLink probe{};
  std::string error;
  ASSERT_TRUE(OpenNetHost(&probe, Identity("1.0.0"), SETUP, "127.0.0.1", 0, &error)) << error;
  const uint16_t port = NetLinkPort(probe);
  CloseNetLink(&probe);

  NetLink joiner{};
  // Opening succeeds although nobody listens there; the failure shows only through polling.
  ASSERT_TRUE(OpenNetJoin(&joiner, Identity("1.0.0"), "127.0.0.1", port, &error)) << error;
  const auto start = std::chrono::steady_clock::now();
  NetMessage message;
  // Allows five seconds beyond the silence limit, so a link that never gives up ends the loop and
  // fails the state check.
  while (joiner.state != NET_LINK_FAILED &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(NET_SILENCE_LIMIT_MS / 1000 + 5))
    PollNetLink(&joiner, 20, &message);
  EXPECT_EQ(joiner.state, NET_LINK_FAILED);
  EXPECT_NE(joiner.failure.find("Nobody"), std::string::npos) << joiner.failure;
  CloseNetLink(&joiner);
}

TEST(NetLink, JunkFromAThirdAddressChangesNothing) {
  Pair pair;
  ASSERT_TRUE(OpenPair(&pair, "1.0.0", "1.0.0"));
  ASSERT_TRUE(RunBoth(&pair.host, &pair.joiner, [&] {
    return pair.host.state == NET_LINK_READY && pair.joiner.state == NET_LINK_READY;
  }));
  // Raw datagrams at the host's port: empty, short, ENet-looking and long.
  const int junkSocket = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(junkSocket, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(NetLinkPort(pair.host));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<uint8_t> junk(1400);
  // A fixed pattern keeps runs repeatable: the bytes start 11, 48, 85 and wrap at 256.
  for (size_t k = 0; k < junk.size(); ++k) junk[k] = static_cast<uint8_t>(k * 37 + 11);
  for (size_t size : {size_t{0}, size_t{1}, size_t{4}, size_t{12}, size_t{48}, size_t{200}, junk.size()})
    sendto(junkSocket, junk.data(), size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  close(junkSocket);

  // Sent after the junk, so the host has the junk to deal with as well. The first message heard
  // being this hash shows that none of the junk was passed on as a message.
  NetMessage hash{};
  hash.kind = NET_HASH;
  hash.step = 60;
  hash.hash = 0xfeed;
  SendNetMessage(&pair.joiner, hash);
  std::vector<NetMessage> heard;
  // The host is the one the junk was sent to: poll it as the receiving side.
  ASSERT_TRUE(RunBoth(&pair.joiner, &pair.host, [&] { return !heard.empty(); }, &heard));
  EXPECT_EQ(heard[0].kind, NET_HASH);
  EXPECT_EQ(heard[0].hash, 0xfeedu);
  EXPECT_EQ(pair.host.state, NET_LINK_READY);
  EXPECT_EQ(pair.joiner.state, NET_LINK_READY);
}

// Stand-in resolvers: the lookup runs on a thread, so each may take its time.
bool ResolverThatNeverAnswers(const std::string&, uint32_t*) {
  // A thread running this cannot be joined, so a close that waited for its lookup would hang.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
bool ResolverThatKnowsNobody(const std::string&, uint32_t*) { return false; }
// Fills in the address, in network byte order, only when it returns true. Checking the name also
// shows that the text given to OpenNetJoin reaches the resolver unchanged.
bool ResolverToLoopback(const std::string& name, uint32_t* address) {
  if (name != "partner.test") return false;
  *address = htonl(INADDR_LOOPBACK);
  return true;
}

// Swaps the global resolver for one scope and puts the old one back on any exit, a failed ASSERT
// included.
struct ResolverScope {
  explicit ResolverScope(NameResolver resolver) { nameResolver = resolver; }
  ~ResolverScope() { nameResolver = saved; }
  // Initialised before the constructor body runs, so it holds the old resolver and not the new
  // one.
  NameResolver saved = nameResolver;
};

TEST(NetLink, AHostNameIsLookedUpWithoutEverBlockingThePoll) {
  struct Case {
    const char* name;
    NameResolver resolver;
    bool found;
    double atMostSeconds;   // until the lookup is over
  };
  const Case cases[] = {
      {"partner.test", ResolverToLoopback, true, 3.0},
      {"nobody.test", ResolverThatKnowsNobody, false, 3.0},
      {"silent.test", ResolverThatNeverAnswers, false, NAME_LOOKUP_LIMIT_MS / 1000.0 + 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResolverScope scope(c.resolver);
    NetLink host{};
    std::string error;
    ASSERT_TRUE(OpenNetHost(&host, Identity("1.0.0"), SETUP, "127.0.0.1", 0, &error)) << error;
    NetLink joiner{};
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(OpenNetJoin(&joiner, Identity("1.0.0"), c.name, NetLinkPort(host), &error)) << error;
    // Even with the resolver that never answers, opening must return at once and leave the waiting
    // to later polls.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.5);
    double longestPoll = 0;
    NetMessage message;
    // The limit here is longer than the largest atMostSeconds, so a lookup that overruns still
    // leaves the loop and is reported by the check on took.
    while (joiner.state == NET_LINK_LOOKING_UP &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(NAME_LOOKUP_LIMIT_MS / 1000 + 5)) {
      const auto before = std::chrono::steady_clock::now();
      PollNetLink(&joiner, 5, &message);
      longestPoll = std::max(longestPoll, std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A frame's poll, not a resolver's wait (a loaded machine may stretch it).
    EXPECT_LT(longestPoll, 0.5);
    EXPECT_LT(took, c.atMostSeconds);
    if (c.found) {
      // Leaving NET_LINK_LOOKING_UP only means that the address is known. The host was not polled
      // during the lookup, so the handshake still has to run.
      EXPECT_TRUE(RunBoth(&host, &joiner, [&] {
        return host.state == NET_LINK_READY && joiner.state == NET_LINK_READY;
      })) << joiner.failure;
    } else {
      EXPECT_EQ(joiner.state, NET_LINK_FAILED);
      EXPECT_NE(joiner.failure.find(std::string(c.name) + " was not found"), std::string::npos) << joiner.failure;
    }
    CloseNetLink(&joiner);
    CloseNetLink(&host);
  }
}

TEST(NetAddress, HostAndPortAreSplitAndMalformedOnesSaid) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    uint16_t port;
  };
  // A bare ::1 is taken whole as a host with the default port, since its colons cannot mark a
  // port; an IPv6 address with a port needs brackets. Ports run from 1 to 65535, so 0 and 65536
  // are both refused, as are an empty port and one with trailing letters.
  const Case cases[] = {
      {"example.org", true, "example.org", NET_DEFAULT_PORT},
      {"127.0.0.1:4000", true, "127.0.0.1", 4000},
      {"[::1]:4000", true, "::1", 4000},
      {"[::1]", true, "::1", NET_DEFAULT_PORT},
      {"::1", true, "::1", NET_DEFAULT_PORT},
      {"host:", false, "", 0},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:12ab", false, "", 0},
      {"host:-5", false, "", 0},
      {":4000", false, "", 0},
      {"[::1", false, "", 0},
      {"[::1]4000", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string host, error;
    uint16_t port = 0;
    const bool ok = ParseNetAddress(c.text, &host, &port, &error);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (ok) {
      EXPECT_EQ(host, c.host) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    } else {
      // A refusal must come with words for the player.
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

}  // namespace
