// Two harnesses play one network game, each its own process: whatever the
// path between them does to the datagrams, both end on the same step in the
// same state, print the same final line and write the same replay.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/net_message.h"
#include "tests/net/datagram_relay.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The line that starts with prefix, or "".
std::string LineStarting(const std::string& text, const std::string& prefix) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.compare(0, prefix.size(), prefix) == 0) return line;
  return "";
}

struct Harness {
  pid_t pid = -1;
  std::string out, err;
};

// The harness with stdout and stderr into files of the scratch folder.
Harness Start(const std::string& folder, const std::string& name, std::vector<std::string> args) {
  Harness h;
  h.out = folder + "/" + name + ".out";
  h.err = folder + "/" + name + ".err";
  std::vector<std::string> all = {DM_HARNESS, "--data", std::string(std::getenv("DUNMARROW_BIN_DIR"))};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, h.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, h.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (posix_spawn(&h.pid, DM_HARNESS, &actions, nullptr, argv.data(), environ) != 0) h.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return h;
}

// The exit status, or -1 when it had to be killed after seconds.
int Wait(Harness* h, double seconds) {
  const Clock::time_point start = Clock::now();
  int status = 0;
  while (waitpid(h->pid, &status, WNOHANG) == 0) {
    if (std::chrono::duration<double>(Clock::now() - start).count() > seconds) {
      kill(h->pid, SIGKILL);
      waitpid(h->pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The host's port, once it has said it ("hosting on port N").
uint16_t HostPort(const Harness& host) {
  for (int k = 0; k < 500; ++k) {
    const std::string line = LineStarting(ReadFile(host.out), "hosting on port ");
    if (!line.empty()) return static_cast<uint16_t>(std::atoi(line.c_str() + 16));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

class NetworkGame : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dm-netgame-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { std::system(("rm -rf " + folder).c_str()); }
  std::string folder;
};

struct PathCase {
  const char* name;
  RelayFaults faults;
  const char* seconds = "6";   // of play, before the host gives the stage up
};

class NetworkGameThroughRelay : public NetworkGame, public testing::WithParamInterface<PathCase> {};

TEST_P(NetworkGameThroughRelay, BothSidesEndAlikeAndTheirReplaysPlayBack) {
  const PathCase& c = GetParam();
  Harness host = Start(folder, "host", {"--host", "0", "--seconds", c.seconds, "--seed", "5", "--stage", "1", "--record",
                                        folder + "/host.replay"});
  ASSERT_GT(host.pid, 0);
  const uint16_t port = HostPort(host);
  ASSERT_NE(port, 0) << ReadFile(host.err);
  DatagramRelay relay;
  ASSERT_TRUE(StartRelay(&relay, port, c.faults));
  Harness joiner = Start(folder, "join", {"--join", "127.0.0.1:" + std::to_string(relay.port), "--record",
                                          folder + "/join.replay"});
  const int joinStatus = Wait(&joiner, 90);
  const int hostStatus = Wait(&host, 30);
  StopRelay(&relay);
  const std::string hostOut = ReadFile(host.out), joinOut = ReadFile(joiner.out);
  SCOPED_TRACE("host: " + hostOut + ReadFile(host.err) + "\njoiner: " + joinOut + ReadFile(joiner.err));
  // Six seconds of play are not enough to clear a stage: both give it up alike.
  EXPECT_EQ(hostStatus, 2);
  EXPECT_EQ(joinStatus, 2);
  const std::string line = LineStarting(hostOut, "stage 1: ");
  ASSERT_FALSE(line.empty());
  EXPECT_NE(line.find("hero 2"), std::string::npos);
  EXPECT_EQ(line, LineStarting(joinOut, "stage 1: "));
  const std::string hostReplay = ReadFile(folder + "/host.replay");
  ASSERT_FALSE(hostReplay.empty());
  EXPECT_TRUE(hostReplay == ReadFile(folder + "/join.replay")) << "the two replays differ";
  // The hashes traded once a second all agreed (a mismatch would have stopped the game).
  EXPECT_EQ(ReadFile(host.err).find(" 0 hashes matched"), std::string::npos);
  // What rollback did on this path, for the record (bench/README.md).
  std::printf("%s: host %s", c.name, LineStarting(ReadFile(host.err), "network:").c_str());
  std::printf("\n%s: joiner %s\n", c.name, LineStarting(ReadFile(joiner.err), "network:").c_str());
  Harness playback = Start(folder, "playback", {"--replay", folder + "/host.replay"});
  EXPECT_EQ(Wait(&playback, 60), 0) << ReadFile(playback.out) << ReadFile(playback.err);
}

INSTANTIATE_TEST_SUITE_P(Paths, NetworkGameThroughRelay,
                         testing::Values(PathCase{"Direct", {0, 0, 0, 0, 1}},
                                         PathCase{"Delay50Drop5", {50, 20, 5, 5, 2}},
                                         PathCase{"Delay150Drop10", {150, 30, 10, 10, 3}}),
                         [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// Links worse than those: many datagrams lost, the retries of a reliable
// message among them for seconds. A game goes on as long as anything comes
// from the partner, so each of these ends as the straight run does.
INSTANTIATE_TEST_SUITE_P(BadPaths, NetworkGameThroughRelay,
                         testing::Values(PathCase{"Delay250Drop15a", {250, 40, 15, 0, 21}, "20"},
                                         PathCase{"Delay250Drop15b", {250, 40, 15, 0, 22}, "20"},
                                         PathCase{"Delay250Drop15c", {250, 40, 15, 0, 23}, "20"},
                                         PathCase{"Delay0Drop30a", {0, 0, 30, 0, 31}, "20"},
                                         PathCase{"Delay0Drop30b", {0, 0, 30, 0, 32}, "20"},
                                         PathCase{"Delay0Drop30c", {0, 0, 30, 0, 33}, "20"},
                                         PathCase{"Delay30Drop30a", {30, 10, 30, 0, 41}, "20"},
                                         PathCase{"Delay30Drop30b", {30, 10, 30, 0, 42}, "20"},
                                         PathCase{"Delay30Drop30c", {30, 10, 30, 0, 43}, "20"}),
                         [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// Datagrams damaged on the way, a bit flipped in one of every ten from the
// partner's own address: the checksum drops them before the game sees them,
// and the loss is made good like any other.
TEST_F(NetworkGame, DamagedDatagramsAreDroppedAndNoGameStopsForThem) {
  Harness host = Start(folder, "host", {"--host", "0", "--seconds", "10", "--seed", "9", "--record",
                                        folder + "/host.replay"});
  const uint16_t port = HostPort(host);
  ASSERT_NE(port, 0) << ReadFile(host.err);
  DatagramRelay relay;
  RelayFaults faults{10, 5, 0, 0, 51};
  faults.flipPercent = 10;
  ASSERT_TRUE(StartRelay(&relay, port, faults));
  Harness joiner = Start(folder, "join", {"--join", "127.0.0.1:" + std::to_string(relay.port), "--record",
                                          folder + "/join.replay"});
  const int joinStatus = Wait(&joiner, 90);
  const int hostStatus = Wait(&host, 30);
  StopRelay(&relay);
  const std::string hostOut = ReadFile(host.out), joinOut = ReadFile(joiner.out);
  SCOPED_TRACE("host: " + hostOut + ReadFile(host.err) + "\njoiner: " + joinOut + ReadFile(joiner.err));
  EXPECT_GT(relay.flipped, 100u);
  EXPECT_EQ(hostStatus, 2);
  EXPECT_EQ(joinStatus, 2);
  const std::string line = LineStarting(hostOut, "stage 1: ");
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line, LineStarting(joinOut, "stage 1: "));
  EXPECT_TRUE(ReadFile(folder + "/host.replay") == ReadFile(folder + "/join.replay")) << "the two replays differ";
}

// A third address sends junk at the host's port the whole game long: random
// bytes, truncated and forged game messages. Nothing of it reaches the game.
TEST_F(NetworkGame, JunkFromAThirdAddressChangesNothing) {
  Harness host = Start(folder, "host", {"--host", "0", "--seconds", "5", "--seed", "7", "--record",
                                        folder + "/host.replay"});
  const uint16_t port = HostPort(host);
  ASSERT_NE(port, 0);
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::atomic<int> answers{0};
  std::atomic<size_t> largestAnswer{0}, smallestSent{1000};
  std::thread junk([&] {
    const int sock = socket(AF_INET, SOCK_DGRAM, 0);
    const timeval quick = {0, 1000};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &quick, sizeof quick);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::mt19937 random(11);
    while (!stop) {
      std::vector<uint8_t> bytes(1 + random() % 300);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
      switch (sent % 3) {
        case 1:   // looks like an inputs message
          bytes.resize(std::max<size_t>(bytes.size(), 12));
          bytes[0] = 'D';
          bytes[1] = 'M';
          bytes[2] = NET_INPUTS;
          break;
        case 2:   // an ENet header with random commands
          bytes[0] = 0;
          break;
      }
      sendto(sock, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      smallestSent = std::min(smallestSent.load(), bytes.size());
      ++sent;
      // Whatever the host answers a stranger must never be larger than what it was sent.
      uint8_t answer[2048];
      const ssize_t got = recv(sock, answer, sizeof answer, 0);
      if (got > 0) {
        ++answers;
        largestAnswer = std::max(largestAnswer.load(), static_cast<size_t>(got));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(sock);
  });
  Harness joiner = Start(folder, "join", {"--join", "127.0.0.1:" + std::to_string(port), "--record",
                                          folder + "/join.replay"});
  const int joinStatus = Wait(&joiner, 60);
  const int hostStatus = Wait(&host, 30);
  stop = true;
  junk.join();
  SCOPED_TRACE(ReadFile(host.out) + ReadFile(host.err) + ReadFile(joiner.out) + ReadFile(joiner.err));
  EXPECT_GT(sent, 500);
  EXPECT_LE(largestAnswer, smallestSent) << answers << " answers";
  EXPECT_EQ(hostStatus, 2);
  EXPECT_EQ(joinStatus, 2);
  EXPECT_EQ(LineStarting(ReadFile(host.out), "stage 1: "), LineStarting(ReadFile(joiner.out), "stage 1: "));
  EXPECT_TRUE(ReadFile(folder + "/host.replay") == ReadFile(folder + "/join.replay"));
}

// The joiner killed mid-game and not coming back: once the silence limit and
// the wait for him have passed, the host says its partner went silent and
// ends, with its replay written; it does not hang.
TEST_F(NetworkGame, APartnerKilledMidGameEndsTheOtherWithAMessage) {
  Harness host = Start(folder, "host", {"--host", "0", "--seconds", "60", "--rejoin-wait", "2", "--record",
                                        folder + "/host.replay"});
  const uint16_t port = HostPort(host);
  ASSERT_NE(port, 0);
  Harness joiner = Start(folder, "join", {"--join", "127.0.0.1:" + std::to_string(port)});
  std::this_thread::sleep_for(std::chrono::seconds(3));
  kill(joiner.pid, SIGKILL);
  Wait(&joiner, 5);
  const Clock::time_point killed = Clock::now();
  EXPECT_EQ(Wait(&host, 20), 1);
  const double took = std::chrono::duration<double>(Clock::now() - killed).count();
  EXPECT_LT(took, 12.0);
  EXPECT_NE(ReadFile(host.err).find("silent"), std::string::npos) << ReadFile(host.err);
  EXPECT_NE(ReadFile(host.err).find("waiting 2 s"), std::string::npos) << ReadFile(host.err);
  Harness playback = Start(folder, "playback", {"--replay", folder + "/host.replay"});
  EXPECT_EQ(Wait(&playback, 60), 0) << ReadFile(playback.out) << ReadFile(playback.err);
}

// One side's game made to differ: the hashes traded once a second tell, and
// both stop with a message, each with its replay kept.
TEST_F(NetworkGame, GamesThatDisagreeStopOnBothSidesKeepingBothReplays) {
  Harness host = Start(folder, "host", {"--host", "0", "--seconds", "30", "--record", folder + "/host.replay"});
  const uint16_t port = HostPort(host);
  ASSERT_NE(port, 0);
  Harness joiner = Start(folder, "join", {"--join", "127.0.0.1:" + std::to_string(port), "--desync-at", "150",
                                          "--record", folder + "/join.replay"});
  EXPECT_EQ(Wait(&joiner, 30), 1);
  EXPECT_EQ(Wait(&host, 30), 1);
  for (const Harness* h : {&host, &joiner}) {
    const std::string said = ReadFile(h->err);
    EXPECT_NE(said.find("no longer agree"), std::string::npos) << said;
  }
  // Each replay is that machine's game as it went, and plays back as such.
  for (const char* name : {"host", "join"}) {
    Harness playback = Start(folder, std::string("playback-") + name, {"--replay", folder + "/" + name + ".replay"});
    EXPECT_EQ(Wait(&playback, 60), name == std::string("host") ? 0 : 3)
        << name << ": " << ReadFile(playback.out) << ReadFile(playback.err);
  }
}

TEST_F(NetworkGame, AnotherVersionIsRefusedNamingBoth) {
  Harness host = Start(folder, "host", {"--host", "0", "--seconds", "3"});
  const uint16_t port = HostPort(host);
  ASSERT_NE(port, 0);
  Harness joiner = Start(folder, "join", {"--join", "127.0.0.1:" + std::to_string(port), "--claim-version", "0.0.1"});
  EXPECT_EQ(Wait(&joiner, 20), 1);
  const std::string said = ReadFile(joiner.err);
  EXPECT_NE(said.find("0.0.1"), std::string::npos) << said;
  EXPECT_NE(said.find(DUNMARROW_VERSION), std::string::npos) << said;
  // The host refused and went on waiting, for nobody.
  EXPECT_EQ(Wait(&host, 20), 1);
  EXPECT_NE(ReadFile(host.err).find("nobody joined"), std::string::npos) << ReadFile(host.err);
}

TEST_F(NetworkGame, NobodyThereIsSaidAndEndsNonZero) {
  // A port with nobody on it: bound, read, closed.
  const int sock = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  getsockname(sock, reinterpret_cast<sockaddr*>(&at), &size);
  close(sock);
  Harness joiner = Start(folder, "join", {"--join", "127.0.0.1:" + std::to_string(ntohs(at.sin_port))});
  Harness host = Start(folder, "host", {"--host", "0", "--seconds", "1"});
  EXPECT_EQ(Wait(&joiner, 20), 1);
  EXPECT_FALSE(ReadFile(joiner.err).empty());
  EXPECT_EQ(Wait(&host, 20), 1);
  EXPECT_NE(ReadFile(host.err).find("nobody joined"), std::string::npos) << ReadFile(host.err);
}

}  // namespace

// A joiner killed in the middle of play and started again at once with the
// same arguments: the host holds the game until the old one's silence runs
// out, takes the new one back, and both finish the game alike.
TEST_F(NetworkGame, AJoinerKilledAndStartedAgainFinishesTheGameWithTheHost) {
  Harness host = Start(folder, "host", {"--host", "0", "--seconds", "16", "--seed", "5", "--stage", "1", "--record",
                                        folder + "/host.replay"});
  const uint16_t port = HostPort(host);
  ASSERT_NE(port, 0) << ReadFile(host.err);
  const std::vector<std::string> joinArgs = {"--join", "127.0.0.1:" + std::to_string(port), "--record",
                                             folder + "/join.replay"};
  Harness first = Start(folder, "join1", joinArgs);
  // Well into play: the stage's fade-in is over and hashes have been traded.
  std::this_thread::sleep_for(std::chrono::seconds(6));
  kill(first.pid, SIGKILL);
  EXPECT_EQ(Wait(&first, 5), -1);   // killed, not ended
  Harness again = Start(folder, "join2", joinArgs);
  const int joinStatus = Wait(&again, 90);
  const int hostStatus = Wait(&host, 30);
  const std::string hostOut = ReadFile(host.out), joinOut = ReadFile(again.out);
  const std::string hostErr = ReadFile(host.err), joinErr = ReadFile(again.err);
  SCOPED_TRACE("host: " + hostOut + hostErr + "\njoiner: " + joinOut + joinErr);
  EXPECT_NE(hostErr.find("waiting 60 s for him to join again"), std::string::npos);
  EXPECT_NE(joinErr.find("network: joined again at step "), std::string::npos);
  EXPECT_EQ(hostStatus, 2);
  EXPECT_EQ(joinStatus, 2);
  const std::string line = LineStarting(hostOut, "stage 1: ");
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line, LineStarting(joinOut, "stage 1: "));
  const std::string hostReplay = ReadFile(folder + "/host.replay");
  ASSERT_FALSE(hostReplay.empty());
  EXPECT_TRUE(hostReplay == ReadFile(folder + "/join.replay")) << "the two replays differ";
  for (const char* name : {"host", "join"}) {
    Harness playback = Start(folder, std::string("playback-") + name, {"--replay", folder + "/" + name + ".replay"});
    EXPECT_EQ(Wait(&playback, 60), 0) << name << ": " << ReadFile(playback.out) << ReadFile(playback.err);
  }
}

// The trailing number of a report line ("... most behind 282 steps"), or -1.
long NumberAfter(const std::string& text, const std::string& words) {
  const size_t at = text.find(words);
  if (at == std::string::npos) return -1;
  return std::atol(text.c_str() + at + words.size());
}

struct WatchCase {
  const char* name;
  int joinAfterSeconds;     // of the players' game
  const char* stallAt;      // of the watcher's run; "" none
  const char* stallFor;
};

class WatchedGame : public NetworkGame, public testing::WithParamInterface<WatchCase> {};

// A watcher joins a game in play: it gets the game as it stands and the
// players' confirmed inputs, prints the players' final line and keeps the
// game's own replay. One that stalls on the way never holds the players
// back (they play on while it stands: it falls far behind) and catches up by
// running the steps at once.
TEST_P(WatchedGame, AWatcherEndsWithThePlayersLineAndTheGamesReplay) {
  const WatchCase& c = GetParam();
  Harness host = Start(folder, "host", {"--host", "0", "--seconds", "16", "--seed", "5", "--stage", "1", "--record",
                                        folder + "/host.replay"});
  const uint16_t port = HostPort(host);
  ASSERT_NE(port, 0) << ReadFile(host.err);
  const std::string address = "127.0.0.1:" + std::to_string(port);
  Harness joiner = Start(folder, "join", {"--join", address});
  std::this_thread::sleep_for(std::chrono::seconds(c.joinAfterSeconds));
  std::vector<std::string> watchArgs = {"--watch", address, "--record", folder + "/watch.replay"};
  if (*c.stallAt) watchArgs.insert(watchArgs.end(), {"--stall-at", c.stallAt, "--stall-for", c.stallFor});
  Harness watcher = Start(folder, "watch", watchArgs);
  const int hostStatus = Wait(&host, 60);
  const int joinStatus = Wait(&joiner, 30);
  const int watchStatus = Wait(&watcher, 60);
  const std::string hostOut = ReadFile(host.out), watchOut = ReadFile(watcher.out);
  const std::string hostErr = ReadFile(host.err), watchErr = ReadFile(watcher.err);
  SCOPED_TRACE("host: " + hostOut + hostErr + "\nwatcher: " + watchOut + watchErr);
  EXPECT_EQ(hostStatus, 2);
  EXPECT_EQ(joinStatus, 2);
  EXPECT_EQ(watchStatus, 2);
  const std::string line = LineStarting(hostOut, "stage 1: ");
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line, LineStarting(ReadFile(joiner.out), "stage 1: "));
  EXPECT_EQ(line, LineStarting(watchOut, "stage 1: "));
  // It came in late: the game it got was well under way.
  EXPECT_GT(NumberAfter(watchErr, "watching from step "), 60 * (c.joinAfterSeconds - 2));
  const std::string hostReplay = ReadFile(folder + "/host.replay");
  ASSERT_FALSE(hostReplay.empty());
  EXPECT_TRUE(hostReplay == ReadFile(folder + "/watch.replay")) << "the watcher's replay is not the game's";
  if (*c.stallAt) {
    // The players went on while it stood: it fell well behind, then ran the steps at once.
    EXPECT_GT(NumberAfter(hostErr, "watchers: most behind "), 60 * std::atof(c.stallFor) / 2);
    EXPECT_GT(NumberAfter(watchErr, "steps, "), 0) << "nothing was run at once";
  }
  Harness playback = Start(folder, "playback", {"--replay", folder + "/watch.replay"});
  EXPECT_EQ(Wait(&playback, 60), 0) << ReadFile(playback.out) << ReadFile(playback.err);
}

INSTANTIATE_TEST_SUITE_P(Watchers, WatchedGame,
                         testing::Values(WatchCase{"JoinsAtSecondTen", 10, "", ""},
                                         WatchCase{"StallsForThreeSeconds", 4, "2", "3"}),
                         [](const testing::TestParamInfo<WatchCase>& info) { return std::string(info.param.name); });

// Four watchers at once all end with the players' line; a fifth is told the
// game has as many watchers as it takes, and the game goes on.
TEST_F(NetworkGame, FourWatchersAreTakenAndAFifthIsToldThereIsNoRoom) {
  Harness host = Start(folder, "host", {"--host", "0", "--seconds", "10", "--seed", "6"});
  const uint16_t port = HostPort(host);
  ASSERT_NE(port, 0) << ReadFile(host.err);
  const std::string address = "127.0.0.1:" + std::to_string(port);
  Harness joiner = Start(folder, "join", {"--join", address});
  std::this_thread::sleep_for(std::chrono::seconds(3));
  std::vector<Harness> watchers;
  for (int k = 0; k < 4; ++k) watchers.push_back(Start(folder, "watch" + std::to_string(k), {"--watch", address}));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  Harness fifth = Start(folder, "watch4", {"--watch", address});
  EXPECT_EQ(Wait(&fifth, 30), 1);
  EXPECT_NE(ReadFile(fifth.err).find("as many watchers as it takes"), std::string::npos) << ReadFile(fifth.err);
  EXPECT_EQ(Wait(&host, 60), 2) << ReadFile(host.err);
  EXPECT_EQ(Wait(&joiner, 30), 2);
  const std::string line = LineStarting(ReadFile(host.out), "stage 1: ");
  ASSERT_FALSE(line.empty());
  for (Harness& watcher : watchers) {
    EXPECT_EQ(Wait(&watcher, 30), 2) << ReadFile(watcher.err);
    EXPECT_EQ(LineStarting(ReadFile(watcher.out), "stage 1: "), line);
  }
}
