// Any bytes as a datagram from the network: a game message (a chunk of a
// game sent to one who joins again among them), a search probe or
// a search answer. A datagram that is taken must be encoded again to exactly
// the bytes received: nothing is read that was not there, and nothing is
// taken that the game could not have sent.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/lan_discovery.h"
#include "net/net_message.h"

namespace {

void SameOrAbort(const std::vector<uint8_t>& again, const uint8_t* data, size_t size) {
  if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
}

void WriteSeed(const std::string& folder, const char* name, const std::vector<uint8_t>& bytes) {
  if (FILE* file = std::fopen((folder + "/" + name).c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
}

// With DUNMARROW_FUZZ_SEEDS=<folder>: one datagram of every kind.
void WriteSeeds(const std::string& folder) {
  std::vector<uint8_t> bytes;
  NetMessage message{};
  message.identity.protocol = NET_PROTOCOL;
  SetNetVersion(&message.identity, "1.0.0");
  message.identity.stepMicros = 16667;
  const NetKind kinds[] = {NET_HELLO,   NET_WELCOME, NET_REFUSE, NET_INPUTS,    NET_HASH,
                           NET_CONTROL, NET_RESUME,  NET_CHUNK,  NET_RESUME_ACK};
  for (NetKind kind : kinds) {
    message.kind = kind;
    message.setup = {7, 1, 2, 2, NET_JOIN_NEW};
    message.refusal = NET_REFUSE_DATA;
    message.inputs.firstStep = 100;
    message.inputs.count = 3;
    message.inputs.inputs[1] = 0x801;
    message.control = NET_CONTROL_PAUSE;
    message.step = 60;
    message.hash = 0x1234;
    message.resume.step = 600;
    message.resume.stage = 1;
    message.resume.size[NET_PART_RECORD] = 56000;
    message.resume.size[NET_PART_RECORDING] = 300;
    message.chunk.part = NET_PART_RECORD;
    message.chunk.offset = 2048;
    message.chunk.length = 16;
    message.resumeAck.have[NET_PART_RECORD] = 1024;
    bytes.clear();
    EncodeNetMessage(message, &bytes);
    WriteSeed(folder, ("kind" + std::to_string(kind)).c_str(), bytes);
  }
  EncodeDiscoveryProbe(&bytes);
  WriteSeed(folder, "probe", bytes);
  DiscoveryAnswer answer{};
  answer.protocol = NET_PROTOCOL;
  answer.gamePort = NET_DEFAULT_PORT;
  std::strcpy(answer.version, "1.0.0");
  std::strcpy(answer.name, "hall");
  EncodeDiscoveryAnswer(answer, &bytes);
  WriteSeed(folder, "answer", bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seeds = std::getenv("DUNMARROW_FUZZ_SEEDS")) WriteSeeds(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> again;
  NetMessage message;
  if (DecodeNetMessage(data, size, &message)) {
    EncodeNetMessage(message, &again);
    SameOrAbort(again, data, size);
  }
  DiscoveryAnswer answer;
  if (DecodeDiscoveryAnswer(data, size, &answer)) {
    EncodeDiscoveryAnswer(answer, &again);
    SameOrAbort(again, data, size);
  }
  if (DecodeDiscoveryProbe(data, size) && size != NET_PROBE_SIZE) std::abort();
  return 0;
}
