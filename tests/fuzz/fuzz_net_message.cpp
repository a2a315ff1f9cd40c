// Any bytes as a datagram from the network: a game message, a search probe or
// a search answer. A datagram that is taken must be encoded again to exactly
// the bytes received: nothing is read that was not there, and nothing is
// taken that the game could not have sent.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/lan_discovery.h"
#include "net/net_message.h"

namespace {

void SameOrAbort(const std::vector<uint8_t>& again, const uint8_t* data, size_t size) {
  if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
}

}  // namespace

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
