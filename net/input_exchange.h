#pragma once
// The inputs two games trade, step by step. Each side sends its own step
// inputs unreliably; every datagram repeats all that the partner has not yet
// acknowledged (up to NET_INPUTS_MAX), so a lost datagram is made good by the
// next. What comes back is taken only as a gap-free run onward from what is
// already known, and a known step is never changed: replayed, reordered and
// forged datagrams cannot rewrite the past.
#include <cstdint>

#include "net/net_message.h"

constexpr uint32_t NET_INPUT_HISTORY = 128;  // steps of each side kept; a power of two
constexpr uint32_t NET_ROLLBACK_WINDOW = 16;  // steps a game may run past its partner's last known input
static_assert((NET_INPUT_HISTORY & (NET_INPUT_HISTORY - 1)) == 0);
// The partner may be a window and a datagram ahead while we look a window back.
static_assert(2 * NET_ROLLBACK_WINDOW + NET_INPUTS_MAX < NET_INPUT_HISTORY);

// Lives for one network game.
struct InputExchange {
  uint32_t localInputs[NET_INPUT_HISTORY];     // by step % NET_INPUT_HISTORY
  uint32_t localCount;                         // own inputs known for steps 0 .. localCount - 1
  uint32_t partnerHas;                         // the partner has our steps 0 .. partnerHas - 1
  uint32_t partnerInputs[NET_INPUT_HISTORY];   // by step % NET_INPUT_HISTORY
  uint32_t partnerCount;                       // partner inputs known for steps 0 .. partnerCount - 1
};

void ResetInputExchange(InputExchange* exchange);

// Whether this side may add the input of its next step: not when it would run
// more than the rollback window past the partner, or past what the history can repeat.
bool CanAddLocalInput(const InputExchange& exchange);

// Adds the input of step localCount; false (and nothing added) when CanAddLocalInput is false.
bool AddLocalInput(InputExchange* exchange, uint32_t input);

// The datagram to send now: every own input the partner has not acknowledged,
// the newest NET_INPUTS_MAX of them at most; false when there is nothing to repeat.
bool BuildInputsMessage(const InputExchange& exchange, NetMessage* message);

// Takes what a decoded INPUTS datagram adds; returns how many new partner steps it gave.
uint32_t TakeInputsMessage(InputExchange* exchange, const NetInputs& inputs);

// The partner's input at step: the real one when known (true), else the last
// known one, or 0 before any (false).
bool PartnerInputAt(const InputExchange& exchange, uint32_t step, uint32_t* input);
