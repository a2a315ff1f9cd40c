/*
 * StartRelay opens two loopback sockets and hands them to a thread in Run, which receives from
 * both sides, draws the faults for each datagram and holds the surviving copies until they are
 * due. The counters and the stop flag are atomic because the test's thread uses them while Run
 * works. StopRelay must end the thread before it closes the sockets.
 */
#include "tests/net/datagram_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Held {
  Clock::time_point due;
  bool toTarget;
  std::vector<uint8_t> bytes;
};

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Binding to port 0 lets the system pick a free port, which getsockname reads back. Returns -1 on
// failure, with nothing left open.
int BoundSocket(uint16_t* port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return -1;
  }
  if (port) *port = ntohs(address.sin_port);
  return fd;
}

// The same seed gives the same draws, each from 0 to 32767.
uint32_t Next(uint32_t* state) {
  *state = *state * 1103515245u + 12345u;
  return (*state >> 16) & 0x7fff;
}

void Run(DatagramRelay* relay) {
  std::vector<Held> held;
  sockaddr_in client{};
  bool haveClient = false;
  const sockaddr_in target = Loopback(relay->targetPort);
  uint32_t random = relay->faults.seed;
  uint8_t buffer[65536];
  while (!relay->stop.load()) {
    pollfd fds[2] = {{relay->clientSocket, POLLIN, 0}, {relay->targetSocket, POLLIN, 0}};
    // The 1 ms limit lets held datagrams go out and the stop flag be seen when nothing arrives.
    poll(fds, 2, 1);
    for (int side = 0; side < 2; ++side) {
      if (!(fds[side].revents & POLLIN)) continue;
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t size = recvfrom(fds[side].fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (size < 0) continue;
      if (side == 0) {
        client = from;
        haveClient = true;
      }
      // Each copy then draws its own loss, delay and flip, so a repeated datagram can arrive
      // twice, once or not at all.
      const int copies = static_cast<int>(Next(&random) % 100) < relay->faults.duplicatePercent ? 2 : 1;
      for (int copy = 0; copy < copies; ++copy) {
        if (static_cast<int>(Next(&random) % 100) < relay->faults.dropPercent) {
          ++relay->dropped;
          continue;
        }
        const int jitter = relay->faults.jitterMs > 0 ? static_cast<int>(Next(&random) % (relay->faults.jitterMs + 1)) : 0;
        std::vector<uint8_t> bytes(buffer, buffer + size);
        if (size > 0 && static_cast<int>(Next(&random) % 100) < relay->faults.flipPercent) {
          // Two 15-bit draws are joined because one reaches only the first 4096 bytes. Bit 13, for
          // example, is byte 1 with mask 0x20.
          const uint32_t bit = (Next(&random) << 15 | Next(&random)) % (static_cast<uint32_t>(size) * 8);
          bytes[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
          ++relay->flipped;
        }
        held.push_back({Clock::now() + std::chrono::milliseconds(relay->faults.delayMs + jitter), side == 0,
                        std::move(bytes)});
      }
    }
    const Clock::time_point now = Clock::now();
    // Jitter leaves the list unsorted by due time, so all of it is scanned; after an erase, k
    // already points at the next entry.
    for (size_t k = 0; k < held.size();) {
      if (held[k].due > now) {
        ++k;
        continue;
      }
      if (held[k].toTarget) {
        sendto(relay->targetSocket, held[k].bytes.data(), held[k].bytes.size(), 0,
               reinterpret_cast<const sockaddr*>(&target), sizeof target);
      } else if (haveClient) {
        sendto(relay->clientSocket, held[k].bytes.data(), held[k].bytes.size(), 0,
               reinterpret_cast<const sockaddr*>(&client), sizeof client);
      }
      ++relay->passed;
      held.erase(held.begin() + static_cast<long>(k));
    }
  }
}

}  // namespace

// Everything Run reads is set before the thread starts. After a failure one socket may still be
// open, and StopRelay closes it.
bool StartRelay(DatagramRelay* relay, uint16_t targetPort, const RelayFaults& faults) {
  relay->clientSocket = BoundSocket(&relay->port);
  relay->targetSocket = BoundSocket(nullptr);
  if (relay->clientSocket < 0 || relay->targetSocket < 0) return false;
  relay->targetPort = targetPort;
  relay->faults = faults;
  relay->stop = false;
  relay->passed = 0;
  relay->dropped = 0;
  relay->flipped = 0;
  relay->thread = std::thread(Run, relay);
  return true;
}

void StopRelay(DatagramRelay* relay) {
  relay->stop = true;
  // Run uses both sockets until it returns, so the join comes before the closes. Datagrams still
  // held are discarded.
  if (relay->thread.joinable()) relay->thread.join();
  if (relay->clientSocket >= 0) close(relay->clientSocket);
  if (relay->targetSocket >= 0) close(relay->targetSocket);
  relay->clientSocket = relay->targetSocket = -1;
}
