#pragma once
// Finding the games hosted on the local network. A joiner sends a probe to
// the discovery port (broadcast on the LAN, or to given addresses); every host
// answers with its game port, version and name. A probe is padded to the
// size of the largest answer, so a host never sends more than it was sent
// and cannot be used to multiply anybody's traffic.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/net_message.h"

constexpr uint16_t NET_DISCOVERY_PORT = NET_DEFAULT_PORT + 1;
constexpr size_t NET_PROBE_SIZE = 72;          // bytes of every probe, and the most an answer may take
constexpr int NET_HOST_NAME_MAX = 24;          // printable characters of a host's name
constexpr int NET_DISCOVERED_MAX = 16;         // games listed at once

struct DiscoveryAnswer {
  uint16_t protocol;
  uint16_t gamePort;                      // where the host's game waits
  char version[NET_VERSION_MAX + 1];
  char name[NET_HOST_NAME_MAX + 1];       // the host machine's name, cut and made printable
};

// The probe: "DMQ?", the protocol, zeros to NET_PROBE_SIZE.
void EncodeDiscoveryProbe(std::vector<uint8_t>* out);
bool DecodeDiscoveryProbe(const uint8_t* data, size_t size);
void EncodeDiscoveryAnswer(const DiscoveryAnswer& answer, std::vector<uint8_t>* out);
bool DecodeDiscoveryAnswer(const uint8_t* data, size_t size, DiscoveryAnswer* answer);
// A name made fit for an answer: printable ASCII, at most NET_HOST_NAME_MAX.
std::string DiscoveryName(const std::string& raw);

// The host's side: a socket on the discovery port that answers probes.
struct DiscoveryAnswerer {
  int socket;        // -1 when closed
  uint16_t port;     // bound
  DiscoveryAnswer answer;
};

// bindAddress: numeric IPv4, or empty for every address; port 0 picks one.
bool OpenDiscoveryAnswerer(DiscoveryAnswerer* answerer, const std::string& bindAddress, uint16_t port,
                           const DiscoveryAnswer& answer, std::string* error);
// Answers every probe waiting, without blocking; returns how many were answered.
int AnswerDiscoveryProbes(DiscoveryAnswerer* answerer);
void CloseDiscoveryAnswerer(DiscoveryAnswerer* answerer);

struct DiscoveredGame {
  std::string address;   // numeric, as the answer came from
  DiscoveryAnswer answer;
};

// The joiner's side: probes to every target ("255.255.255.255" for the LAN,
// or single numeric addresses) at port, then waits up to waitMs for answers.
// Duplicates (one host heard twice) are listed once.
bool DiscoverGames(const std::vector<std::string>& targets, uint16_t port, int waitMs,
                   std::vector<DiscoveredGame>* games, std::string* error);

static_assert(8 + 1 + NET_VERSION_MAX + 1 + NET_HOST_NAME_MAX <= NET_PROBE_SIZE, "the largest answer fits a probe");
