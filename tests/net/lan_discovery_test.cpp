/*
 * Checks the discovery messages as plain bytes first, then the answering and searching sides over
 * real UDP sockets on loopback. The socket tests open an answerer on port 0, so the system picks a
 * free port, and read that port back from the struct before using it. Probes are answered inside
 * calls to AnswerDiscoveryProbes, so the test that expects to find a host makes those calls from a
 * second thread while the search runs.
 */
#include "net/lan_discovery.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace {

DiscoveryAnswer Answer(const char* version, const std::string& name, uint16_t gamePort) {
  DiscoveryAnswer answer{};
  answer.protocol = NET_PROTOCOL;
  answer.gamePort = gamePort;
  // strncpy writes no terminator when the text fills the limit, so ending such a string is left to
  // the zeroes from the initialisation above.
  std::strncpy(answer.version, version, NET_VERSION_MAX);
  std::strncpy(answer.name, DiscoveryName(name).c_str(), NET_HOST_NAME_MAX);
  return answer;
}

TEST(DiscoveryMessages, AnswersComeBackWholeAndNeverOutgrowAProbe) {
  const DiscoveryAnswer cases[] = {
      Answer("1.0.0", "", 1),
      Answer("0123456789012345678901234567890", std::string(100, 'n'), 65535),
      Answer("1.0.0", "tab\there", NET_DEFAULT_PORT),
  };
  for (const DiscoveryAnswer& sent : cases) {
    std::vector<uint8_t> bytes;
    EncodeDiscoveryAnswer(sent, &bytes);
    // With an answer no larger than a probe, a host sends back no more bytes than it received.
    EXPECT_LE(bytes.size(), NET_PROBE_SIZE);
    DiscoveryAnswer got;
    ASSERT_TRUE(DecodeDiscoveryAnswer(bytes.data(), bytes.size(), &got));
    EXPECT_EQ(got.gamePort, sent.gamePort);
    EXPECT_STREQ(got.version, sent.version);
    EXPECT_STREQ(got.name, sent.name);
    for (size_t size = 0; size < bytes.size(); ++size)
      EXPECT_FALSE(DecodeDiscoveryAnswer(bytes.data(), size, &got)) << "cut at " << size;
  }
  EXPECT_EQ(DiscoveryName("tab\there"), "tab?here");
  EXPECT_EQ(DiscoveryName(std::string(100, 'n')).size(), static_cast<size_t>(NET_HOST_NAME_MAX));

  std::vector<uint8_t> probe;
  EncodeDiscoveryProbe(&probe);
  EXPECT_TRUE(DecodeDiscoveryProbe(probe.data(), probe.size()));
  EXPECT_FALSE(DecodeDiscoveryProbe(probe.data(), probe.size() - 1));   // short: would be amplified
  probe.push_back(0);
  EXPECT_FALSE(DecodeDiscoveryProbe(probe.data(), probe.size()));
}

TEST(Discovery, AHostOnLoopbackIsFoundWithItsPortVersionAndName) {
  DiscoveryAnswerer answerer;
  std::string error;
  ASSERT_TRUE(OpenDiscoveryAnswerer(&answerer, "127.0.0.1", 0, Answer("1.0.0", "hall", 4321), &error)) << error;
  std::vector<DiscoveredGame> games;
  // Up to 200 tries 5 ms apart last about as long as the 1000 ms search, and the first call that
  // answers something ends them. The thread uses the answerer, so it is joined before the close.
  std::thread host([&] {
    for (int k = 0; k < 200 && AnswerDiscoveryProbes(&answerer) == 0; ++k) usleep(5000);
  });
  // The same host named twice is listed once.
  ASSERT_TRUE(DiscoverGames({"127.0.0.1", "127.0.0.1"}, answerer.port, 1000, &games, &error)) << error;
  host.join();
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].address, "127.0.0.1");
  EXPECT_EQ(games[0].answer.gamePort, 4321);
  EXPECT_STREQ(games[0].answer.version, "1.0.0");
  EXPECT_STREQ(games[0].answer.name, "hall");
  CloseDiscoveryAnswerer(&answerer);
}

TEST(Discovery, ShortProbesAndJunkGetNoAnswer) {
  DiscoveryAnswerer answerer;
  std::string error;
  ASSERT_TRUE(OpenDiscoveryAnswerer(&answerer, "127.0.0.1", 0, Answer("1.0.0", "hall", 4321), &error)) << error;
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(answerer.port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<uint8_t> probe;
  EncodeDiscoveryProbe(&probe);
  const size_t sizes[] = {0, 4, 6, NET_PROBE_SIZE - 1, NET_PROBE_SIZE + 1};
  for (size_t size : sizes) {
    // resize cuts the valid probe short or pads it with a zero, so only the length is wrong.
    std::vector<uint8_t> bytes = probe;
    bytes.resize(size);
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  // The right length with the wrong content: size alone must not earn an answer.
  uint8_t junk[NET_PROBE_SIZE] = {'D', 'M', 'Q', '!'};
  sendto(fd, junk, sizeof junk, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  // Lets the datagrams arrive first, because the answerer is asked only once.
  usleep(20000);
  EXPECT_EQ(AnswerDiscoveryProbes(&answerer), 0);
  pollfd wait = {fd, POLLIN, 0};
  EXPECT_EQ(poll(&wait, 1, 100), 0) << "something came back";
  close(fd);
  CloseDiscoveryAnswerer(&answerer);
}

TEST(Discovery, NobodyThereIsAnEmptyList) {
  // A port that was free a moment ago.
  DiscoveryAnswerer probe;
  std::string error;
  ASSERT_TRUE(OpenDiscoveryAnswerer(&probe, "127.0.0.1", 0, Answer("1.0.0", "x", 1), &error)) << error;
  const uint16_t port = probe.port;
  CloseDiscoveryAnswerer(&probe);
  std::vector<DiscoveredGame> games;
  // Hearing nobody is a successful search with an empty list, not an error.
  ASSERT_TRUE(DiscoverGames({"127.0.0.1"}, port, 200, &games, &error)) << error;
  EXPECT_TRUE(games.empty());
}

}  // namespace
