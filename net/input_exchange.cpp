#include "net/input_exchange.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t Slot(uint32_t step) { return step & (NET_INPUT_HISTORY - 1); }

}  // namespace

void ResetInputExchange(InputExchange* exchange) { std::memset(exchange, 0, sizeof *exchange); }

bool CanAddLocalInput(const InputExchange& exchange) {
  if (exchange.localCount >= exchange.partnerCount + NET_ROLLBACK_WINDOW) return false;
  // Unacknowledged inputs must still fit in one datagram's repeat.
  return exchange.localCount - exchange.partnerHas < NET_INPUTS_MAX;
}

bool AddLocalInput(InputExchange* exchange, uint32_t input) {
  if (!CanAddLocalInput(*exchange)) return false;
  exchange->localInputs[Slot(exchange->localCount)] = input;
  ++exchange->localCount;
  return true;
}

bool BuildInputsMessage(const InputExchange& exchange, NetMessage* message) {
  std::memset(message, 0, sizeof *message);
  message->kind = NET_INPUTS;
  message->inputs.ackStep = exchange.partnerCount;
  if (exchange.localCount == 0) return false;
  uint32_t first = std::max(exchange.partnerHas, exchange.localCount > NET_INPUTS_MAX
                                                     ? exchange.localCount - NET_INPUTS_MAX
                                                     : 0u);
  // Nothing unacknowledged: repeat the newest so that our acknowledgement still travels.
  if (first >= exchange.localCount) first = exchange.localCount - 1;
  message->inputs.firstStep = first;
  message->inputs.count = static_cast<uint8_t>(exchange.localCount - first);
  for (uint32_t k = 0; k < message->inputs.count; ++k)
    message->inputs.inputs[k] = exchange.localInputs[Slot(first + k)];
  return true;
}

uint32_t TakeInputsMessage(InputExchange* exchange, const NetInputs& inputs) {
  // An acknowledgement can only grow, and never past what we have sent.
  const uint32_t ack = std::min(inputs.ackStep, exchange->localCount);
  exchange->partnerHas = std::max(exchange->partnerHas, ack);

  const uint32_t first = inputs.firstStep;
  const uint32_t end = first + inputs.count;   // the decoder refuses runs that wrap
  if (first > exchange->partnerCount || end <= exchange->partnerCount) return 0;   // a gap, or nothing new
  // The partner cannot be further ahead of us than its window allows.
  const uint32_t limit = exchange->localCount + NET_ROLLBACK_WINDOW + NET_INPUTS_MAX;
  const uint32_t takeEnd = std::min(end, limit);
  uint32_t added = 0;
  for (uint32_t step = exchange->partnerCount; step < takeEnd; ++step, ++added)
    exchange->partnerInputs[Slot(step)] = inputs.inputs[step - first];
  exchange->partnerCount += added;
  return added;
}

bool PartnerInputAt(const InputExchange& exchange, uint32_t step, uint32_t* input) {
  if (step < exchange.partnerCount) {
    // Older than the history: the game never asks that far back.
    *input = exchange.partnerInputs[Slot(step)];
    return true;
  }
  *input = exchange.partnerCount > 0 ? exchange.partnerInputs[Slot(exchange.partnerCount - 1)] : 0;
  return false;
}
