#pragma once
// A loopback relay for network tests: datagrams from one client to a target
// port and back, delayed, reordered, repeated and dropped as a bad internet
// path would. Runs on a thread of its own until StopRelay.
#include <atomic>
#include <cstdint>
#include <thread>

struct RelayFaults {
  int delayMs;            // one way, every datagram
  int jitterMs;           // up to this much more, at random: reorders
  int dropPercent;
  int duplicatePercent;
  uint32_t seed;
  int flipPercent = 0;    // datagrams passed on with one bit flipped, as a bad line damages them
};

struct DatagramRelay {
  int clientSocket;        // bound on 127.0.0.1: the client sends here
  int targetSocket;        // sends to the target, hears its answers
  uint16_t port;           // of clientSocket
  uint16_t targetPort;
  RelayFaults faults;
  std::atomic<bool> stop;
  std::atomic<uint32_t> passed;    // datagrams delivered, both ways
  std::atomic<uint32_t> dropped;
  std::atomic<uint32_t> flipped;
  std::thread thread;
};

bool StartRelay(DatagramRelay* relay, uint16_t targetPort, const RelayFaults& faults);
void StopRelay(DatagramRelay* relay);
