// Any run of datagrams from a partner, as the game takes them into its input
// exchange: however they are forged, replayed, cut or reordered, an input once
// known never changes, the known run only grows and never past what the
// window allows, and the partner's acknowledgement never passes what was sent.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/input_exchange.h"
#include "net/net_message.h"

namespace {

// With DUNMARROW_FUZZ_SEEDS=<folder>: a run of well-formed input datagrams,
// each a length byte and the datagram.
void WriteSeeds(const std::string& folder) {
  std::vector<uint8_t> run;
  for (uint32_t first = 0; first < 96; first += 24) {
    NetMessage message{};
    message.kind = NET_INPUTS;
    message.inputs.ackStep = first;
    message.inputs.firstStep = first;
    message.inputs.count = 30;
    for (uint32_t k = 0; k < 30; ++k) message.inputs.inputs[k] = (first + k) * 2654435761u;
    std::vector<uint8_t> bytes;
    EncodeNetMessage(message, &bytes);
    run.push_back(static_cast<uint8_t>(bytes.size()));
    run.insert(run.end(), bytes.begin(), bytes.end());
  }
  if (FILE* file = std::fopen((folder + "/inputs").c_str(), "wb")) {
    std::fwrite(run.data(), 1, run.size(), file);
    std::fclose(file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seeds = std::getenv("DUNMARROW_FUZZ_SEEDS")) WriteSeeds(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static InputExchange exchange;
  ResetInputExchange(&exchange);
  std::vector<uint32_t> known;   // every partner input as first taken
  size_t pos = 0;
  uint32_t local = 0;
  while (pos < size) {
    const size_t length = data[pos++];
    if (length > size - pos) break;
    // Our own side steps on between datagrams, as far as the window lets it.
    for (int k = 0; k < 3 && CanAddLocalInput(exchange); ++k) AddLocalInput(&exchange, local++);
    NetMessage message;
    if (DecodeNetMessage(data + pos, length, &message) && message.kind == NET_INPUTS) {
      const uint32_t before = exchange.partnerCount;
      const uint32_t added = TakeInputsMessage(&exchange, message.inputs);
      if (exchange.partnerCount != before + added) std::abort();
      if (exchange.partnerHas > exchange.localCount) std::abort();
      if (exchange.partnerCount > exchange.localCount + NET_ROLLBACK_WINDOW + NET_INPUTS_MAX) std::abort();
      for (uint32_t step = before; step < exchange.partnerCount; ++step) {
        uint32_t input = 0;
        if (!PartnerInputAt(exchange, step, &input)) std::abort();
        known.push_back(input);
      }
      // The inputs still in the history are the ones first taken.
      const uint32_t oldest = exchange.partnerCount > NET_INPUT_HISTORY ? exchange.partnerCount - NET_INPUT_HISTORY : 0;
      for (uint32_t step = oldest; step < exchange.partnerCount; ++step) {
        uint32_t input = 0;
        PartnerInputAt(exchange, step, &input);
        if (input != known[step]) std::abort();
      }
    }
    pos += length;
  }
  return 0;
}
