// Any bytes as a datagram from the network. A datagram that is taken must be
// encoded again to exactly the bytes received: nothing is read that was not
// there, and nothing is taken that the game could not have sent.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/net_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NetMessage message;
  if (!DecodeNetMessage(data, size, &message)) return 0;
  std::vector<uint8_t> again;
  EncodeNetMessage(message, &again);
  if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
  return 0;
}
