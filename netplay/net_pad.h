// One player's input for one step of a network game, as a single word the
// network carries: the state of the player's eleven control slots and the
// Space and Escape presses that reach play.
//
// Bits 0-21 hold two bits a slot (CONTROL_DOWN .. CONTROL_POTION): 0 released,
// 1 pressed in this step and still down, 2 held, 3 pressed and let go again
// before the step (a tap, never lost). Bit 22 is Space, bit 23 Escape. The
// other bits are 0; a word from the network with them set is taken without them.
#pragma once

#include <cstdint>

#include "app/controls.h"
#include "sim/step_input.h"

constexpr uint32_t NET_PAD_SPACE = 1u << 22;
constexpr uint32_t NET_PAD_ESCAPE = 1u << 23;
constexpr uint32_t NET_PAD_BITS = (1u << 24) - 1;

// The keys and pad of this machine's player between steps; outside the game
// record (it is input, and rollback never takes it back).
struct NetPad {
  int32_t state[CONTROLS_PER_PLAYER];        // as a control slot: 0 released, 1 pressed since the last step, 2 held
  bool releaseAfterStep[CONTROLS_PER_PLAYER];
  uint32_t playKeys;                         // NET_PAD_SPACE and NET_PAD_ESCAPE pressed since the last step
};

void ResetNetPad(NetPad* pad);
// A press or release of any slot: either player's layout drives this one player.
void NetPadSlot(NetPad* pad, int slot, bool pressed);
// Space or Escape (SDLK values 32 and 27); other keys are not play keys.
void NetPadPlayKey(NetPad* pad, int key);
// The word of the next step; then fresh presses become held and taps let go,
// as the control slots do after a step.
uint32_t TakeNetPadInput(NetPad* pad);
// Sets player's control slots (0 or 1) in the game record for a step from its
// word: a fresh press is stamped with the step's clock. Space and Escape are
// appended to keys, the host's before the joiner's.
void ApplyNetPadInput(int player, uint32_t word, uint32_t step, PlayKeys* keys);
