// Two games' input traffic on loopback through a relay with a one-way delay:
// the bytes a second each way (ENet's own headers and acknowledgements
// included) and how many steps pass before a side knows its partner's input
// of a step. Each side makes one input a step at 60 steps a second, as play
// does, for --seconds of real time per delay.
#include <enet/enet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/input_exchange.h"
#include "net/net_link.h"
#include "tests/net/datagram_relay.h"

namespace {

constexpr int STEPS_PER_SECOND = 60;

struct Result {
  double bytesPerSecond[2];   // sent by host, by joiner
  double meanLagSteps;        // steps between making an input and the partner knowing it
  uint32_t steps;
  uint32_t stalls;            // steps a side had to wait at the rollback window
};

bool Measure(int delayMs, int dropPercent, double seconds, Result* result) {
  NetIdentity identity{};
  identity.protocol = NET_PROTOCOL;
  SetNetVersion(&identity, "bench");
  NetLink link[2]{};
  std::string error;
  const NetGameSetup setup = {1, 1, 1, 2, NET_JOIN_NEW};
  if (!OpenNetHost(&link[0], identity, setup, "127.0.0.1", 0, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  DatagramRelay relay;
  if (!StartRelay(&relay, NetLinkPort(link[0]), {delayMs, 0, dropPercent, 0, 5})) return false;
  if (!OpenNetJoin(&link[1], identity, "127.0.0.1", relay.port, &error)) return false;
  NetMessage message;
  const auto connectEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((link[0].state != NET_LINK_READY || link[1].state != NET_LINK_READY) &&
         std::chrono::steady_clock::now() < connectEnd)
    for (NetLink& side : link) PollNetLink(&side, 1, &message);
  if (link[0].state != NET_LINK_READY || link[1].state != NET_LINK_READY) return false;

  InputExchange exchange[2];
  std::vector<std::chrono::steady_clock::time_point> made[2];
  ResetInputExchange(&exchange[0]);
  ResetInputExchange(&exchange[1]);
  const uint32_t sentBefore[2] = {link[0].host->totalSentData, link[1].host->totalSentData};
  const auto start = std::chrono::steady_clock::now();
  const uint32_t steps = static_cast<uint32_t>(seconds * STEPS_PER_SECOND);
  double lagSum = 0;
  uint32_t lagCount = 0, stalls = 0;
  for (uint32_t tick = 0; tick < steps; ++tick) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(tick * 1000000ull / STEPS_PER_SECOND));
    for (int s = 0; s < 2; ++s) {
      const uint32_t knownBefore = exchange[s].partnerCount;
      while (PollNetLink(&link[s], 0, &message))
        if (message.kind == NET_INPUTS) TakeInputsMessage(&exchange[s], message.inputs);
      for (uint32_t step = knownBefore; step < exchange[s].partnerCount; ++step) {
        // The partner made it at made[1 - s][step]; we learnt it now.
        const double lag = std::chrono::duration<double>(std::chrono::steady_clock::now() - made[1 - s][step]).count();
        lagSum += lag * STEPS_PER_SECOND;
        ++lagCount;
      }
      if (AddLocalInput(&exchange[s], tick))
        made[s].push_back(std::chrono::steady_clock::now());
      else
        ++stalls;
      if (BuildInputsMessage(exchange[s], &message)) SendNetMessage(&link[s], message);
    }
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (int s = 0; s < 2; ++s) result->bytesPerSecond[s] = (link[s].host->totalSentData - sentBefore[s]) / elapsed;
  result->meanLagSteps = lagCount ? lagSum / lagCount : 0;
  result->steps = steps;
  result->stalls = stalls;
  CloseNetLink(&link[1]);
  CloseNetLink(&link[0]);
  StopRelay(&relay);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--seconds") == 0 && k + 1 < argc) {
      seconds = std::atof(argv[++k]);
    } else {
      std::printf("usage: %s [--seconds S]\n", argv[0]);
      return std::strcmp(argv[k], "--help") == 0 ? 0 : 2;
    }
  }
  std::printf("one-way delay  drop  host B/s  joiner B/s  partner input known after  waits at the window\n");
  // The paths of the relay tests, the bad ones among them (30 % lost at 0 and
  // 30 ms, 15 % at 250 ms).
  struct Path {
    int delayMs, dropPercent;
  };
  const Path paths[] = {{0, 0}, {0, 5}, {0, 30}, {30, 30}, {50, 0}, {50, 5}, {150, 0}, {150, 5}, {250, 15}};
  for (const Path& path : paths) {
    {
      const int delay = path.delayMs, drop = path.dropPercent;
      Result result;
      if (!Measure(delay, drop, seconds, &result)) {
        std::printf("%4d ms: could not connect\n", delay);
        return 1;
      }
      std::printf("%9d ms  %3d%%  %8.0f  %10.0f  %14.1f steps            %u of %u steps\n", delay, drop,
                  result.bytesPerSecond[0], result.bytesPerSecond[1], result.meanLagSteps, result.stalls,
                  2 * result.steps);
    }
  }
  return 0;
}
