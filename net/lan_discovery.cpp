/*
 * Lets a joiner find hosted games over UDP, with both sides and their wire format here.
 * DiscoverGames sends one probe to each target and collects answers until its deadline; on the
 * host, AnswerDiscoveryProbes drains the socket that OpenDiscoveryAnswerer bound and replies to
 * each sender. The encoders and decoders must change in pairs, since each decoder checks the
 * layout its encoder writes. Sockets are non-blocking, so only the joiner's poll waits.
 */
#include "net/lan_discovery.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

const uint8_t PROBE_MAGIC[4] = {'D', 'M', 'Q', '?'};
const uint8_t ANSWER_MAGIC[4] = {'D', 'M', 'Q', '!'};

bool Printable(const uint8_t* text, size_t length, size_t most) {
  if (length > most) return false;
  for (size_t k = 0; k < length; ++k)
    if (text[k] < 0x20 || text[k] > 0x7e) return false;
  return true;
}

// Writes one length byte and then the text without its terminator; text longer than most is cut.
void PutString(std::vector<uint8_t>* out, const char* text, size_t most) {
  const size_t length = strnlen(text, most);
  out->push_back(static_cast<uint8_t>(length));
  out->insert(out->end(), text, text + length);
}

// Reads what PutString wrote and moves pos past it. The text buffer needs most + 1 bytes, for the
// terminator.
bool GetString(const uint8_t* data, size_t size, size_t* pos, char* text, size_t most, bool allowEmpty) {
  if (*pos >= size) return false;
  const size_t length = data[(*pos)++];
  // pos is at most size here, so the subtraction cannot wrap, and the length is checked before
  // Printable reads that far.
  if (size - *pos < length || !Printable(data + *pos, length, most) || (!allowEmpty && length == 0)) return false;
  std::memcpy(text, data + *pos, length);
  text[length] = '\0';
  *pos += length;
  return true;
}

// host is already in network byte order, as inet_pton leaves it; port is in the machine's own
// order and is converted here.
sockaddr_in Address(uint32_t host, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = host;
  return address;
}

}  // namespace

void EncodeDiscoveryProbe(std::vector<uint8_t>* out) {
  out->assign(NET_PROBE_SIZE, 0);
  std::memcpy(out->data(), PROBE_MAGIC, 4);
  (*out)[4] = static_cast<uint8_t>(NET_PROTOCOL);
  (*out)[5] = static_cast<uint8_t>(NET_PROTOCOL >> 8);
}

bool DecodeDiscoveryProbe(const uint8_t* data, size_t size) {
  // Only a full-size probe is answered: a short one would get more back than it sent.
  return data && size == NET_PROBE_SIZE && std::memcmp(data, PROBE_MAGIC, 4) == 0;
}

void EncodeDiscoveryAnswer(const DiscoveryAnswer& answer, std::vector<uint8_t>* out) {
  // Eight fixed bytes come first: the magic, then protocol and port, low byte first. The two
  // counted strings follow.
  out->assign(ANSWER_MAGIC, ANSWER_MAGIC + 4);
  out->push_back(static_cast<uint8_t>(answer.protocol));
  out->push_back(static_cast<uint8_t>(answer.protocol >> 8));
  out->push_back(static_cast<uint8_t>(answer.gamePort));
  out->push_back(static_cast<uint8_t>(answer.gamePort >> 8));
  PutString(out, answer.version, NET_VERSION_MAX);
  PutString(out, answer.name, NET_HOST_NAME_MAX);
}

bool DecodeDiscoveryAnswer(const uint8_t* data, size_t size, DiscoveryAnswer* answer) {
  if (!data || size < 8 || size > NET_PROBE_SIZE || std::memcmp(data, ANSWER_MAGIC, 4) != 0) return false;
  std::memset(answer, 0, sizeof *answer);
  answer->protocol = static_cast<uint16_t>(data[4] | (data[5] << 8));
  // Low byte first whatever the machine's own order: port 5000 is 0x1388, sent as 0x88, 0x13 and
  // joined here again.
  answer->gamePort = static_cast<uint16_t>(data[6] | (data[7] << 8));
  // Port 0 cannot be joined, so such an answer is refused.
  if (answer->gamePort == 0) return false;
  size_t pos = 8;
  if (!GetString(data, size, &pos, answer->version, NET_VERSION_MAX, false)) return false;
  if (!GetString(data, size, &pos, answer->name, NET_HOST_NAME_MAX, true)) return false;
  // Bytes left over after the name make the whole answer invalid.
  return pos == size;
}

// Works byte by byte, so a two-byte UTF-8 letter becomes two question marks.
std::string DiscoveryName(const std::string& raw) {
  std::string name;
  for (char c : raw) {
    if (name.size() >= static_cast<size_t>(NET_HOST_NAME_MAX)) break;
    name.push_back(c >= 0x20 && c <= 0x7e ? c : '?');
  }
  return name;
}

// Expects a closed answerer: the socket field is overwritten at once, without closing what it
// held. On failure it stays -1, which the other calls take as closed.
bool OpenDiscoveryAnswerer(DiscoveryAnswerer* answerer, const std::string& bindAddress, uint16_t port,
                           const DiscoveryAnswer& answer, std::string* error) {
  answerer->socket = -1;
  answerer->answer = answer;
  std::vector<uint8_t> encoded;
  EncodeDiscoveryAnswer(answer, &encoded);
  if (encoded.size() > NET_PROBE_SIZE) {
    *error = "The game's answer to a search does not fit a probe.";
    return false;
  }
  in_addr host{};
  host.s_addr = htonl(INADDR_ANY);
  if (!bindAddress.empty() && inet_pton(AF_INET, bindAddress.c_str(), &host) != 1) {
    *error = "The address " + bindAddress + " is not a numeric IPv4 address.";
    return false;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::string("Could not open a socket for the local search: ") + std::strerror(errno);
    return false;
  }
  const int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address = Address(host.s_addr, port);
  socklen_t length = sizeof address;
  // getsockname reads back the port really bound, which matters when port 0 let the system choose.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    *error = "Could not answer local searches on port " + std::to_string(port) + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  answerer->socket = fd;
  answerer->port = ntohs(address.sin_port);
  return true;
}

int AnswerDiscoveryProbes(DiscoveryAnswerer* answerer) {
  if (answerer->socket < 0) return 0;
  std::vector<uint8_t> answer;
  EncodeDiscoveryAnswer(answerer->answer, &answer);
  int answered = 0;
  // One byte more than a probe: a longer datagram is cut to 73 bytes and so fails the size test
  // instead of passing as 72.
  uint8_t buffer[NET_PROBE_SIZE + 1];
  // A flood is answered a bounded amount per frame; the rest waits or is dropped by the kernel.
  for (int k = 0; k < 64; ++k) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t size = recvfrom(answerer->socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    // Usually this means that nothing more is waiting, as the socket does not block.
    if (size < 0) break;
    // Junk gets no reply but still uses up one of the 64 turns.
    if (!DecodeDiscoveryProbe(buffer, static_cast<size_t>(size))) continue;
    sendto(answerer->socket, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&from), length);
    ++answered;
  }
  return answered;
}

// Can be called again on a closed answerer, where it does nothing.
void CloseDiscoveryAnswerer(DiscoveryAnswerer* answerer) {
  if (answerer->socket >= 0) close(answerer->socket);
  answerer->socket = -1;
}

// Blocks the caller for up to waitMs. True means that the search went out, even when games stays
// empty.
bool DiscoverGames(const std::vector<std::string>& targets, uint16_t port, int waitMs,
                   std::vector<DiscoveredGame>* games, std::string* error) {
  games->clear();
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::string("Could not open a socket for the local search: ") + std::strerror(errno);
    return false;
  }
  std::vector<uint8_t> probe;
  EncodeDiscoveryProbe(&probe);
  bool sent = false;
  for (const std::string& target : targets) {
    in_addr host{};
    // A target that is not numeric IPv4 is skipped; the search fails only if no probe at all could
    // be sent.
    if (inet_pton(AF_INET, target.c_str(), &host) != 1) continue;
    // The system refuses to send to the broadcast address unless the socket has asked for it.
    if (host.s_addr == htonl(INADDR_BROADCAST)) {
      const int yes = 1;
      setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
    }
    const sockaddr_in to = Address(host.s_addr, port);
    if (sendto(fd, probe.data(), probe.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) >= 0) sent = true;
  }
  if (!sent) {
    *error = "The local search could not be sent.";
    close(fd);
    return false;
  }
  // One deadline for the whole search, so a stream of answers or junk cannot prolong it. The
  // steady clock ignores changes to the system's time.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  uint8_t buffer[NET_PROBE_SIZE + 1];
  while (games->size() < static_cast<size_t>(NET_DISCOVERED_MAX)) {
    // Rounded down to whole milliseconds: with 0.6 ms left this is 0 and the search ends.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wait = {fd, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t size = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    // A datagram poll announced may still be gone by now; the deadline bounds the retries.
    if (size < 0) continue;
    DiscoveredGame game;
    if (!DecodeDiscoveryAnswer(buffer, static_cast<size_t>(size), &game.answer)) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    game.address = text;
    bool known = false;
    // Address and game port together identify a game, so two games on one machine with different
    // ports are both listed.
    for (const DiscoveredGame& other : *games)
      known = known || (other.address == game.address && other.answer.gamePort == game.answer.gamePort);
    if (!known) games->push_back(game);
  }
  close(fd);
  return true;
}
