#include "netplay/net_pad.h"

#include "sim/game_record.h"

namespace {
constexpr int KEY_ESCAPE = 27;   // SDLK_ESCAPE: play needs no SDL here
constexpr int KEY_SPACE = 32;    // SDLK_SPACE

void AddKey(PlayKeys* keys, int key) {
  if (keys->count < MAX_PLAY_KEYS) keys->keys[keys->count++] = key;
}
}  // namespace

void ResetNetPad(NetPad* pad) { *pad = NetPad{}; }

void NetPadSlot(NetPad* pad, int slot, bool pressed) {
  if (slot < 0 || slot >= CONTROL_SLOT_COUNT) return;
  const int own = slot % CONTROLS_PER_PLAYER;
  // The same rules as the control slots (app/controls.cpp), without the times:
  // the step that sees a press gives it its time.
  if (!pressed) {
    if (pad->state[own] == 1)
      pad->releaseAfterStep[own] = true;
    else
      pad->state[own] = 0;
    return;
  }
  if (pad->state[own] == 1 && pad->releaseAfterStep[own]) {
    pad->releaseAfterStep[own] = false;
    return;
  }
  if (pad->state[own] == 0) pad->state[own] = 1;
}

void NetPadPlayKey(NetPad* pad, int key) {
  if (key == KEY_SPACE) pad->playKeys |= NET_PAD_SPACE;
  if (key == KEY_ESCAPE) pad->playKeys |= NET_PAD_ESCAPE;
}

uint32_t TakeNetPadInput(NetPad* pad) {
  uint32_t word = pad->playKeys;
  for (int slot = 0; slot < CONTROLS_PER_PLAYER; ++slot) {
    uint32_t code = static_cast<uint32_t>(pad->state[slot]);
    if (code == 1 && pad->releaseAfterStep[slot]) code = 3;
    word |= (code & 3u) << (2 * slot);
    if (pad->state[slot] == 1) pad->state[slot] = pad->releaseAfterStep[slot] ? 0 : 2;
    pad->releaseAfterStep[slot] = false;
  }
  pad->playKeys = 0;
  return word;
}

void ApplyNetPadInput(int player, uint32_t word, uint32_t step, PlayKeys* keys) {
  ControlRecord& controls = game.controls;
  const int first = (player == 1 ? 1 : 0) * CONTROLS_PER_PLAYER;
  for (int k = 0; k < CONTROLS_PER_PLAYER; ++k) {
    const int slot = first + k;
    const uint32_t code = (word >> (2 * k)) & 3u;
    if (code == 0 || code == 2) {
      controls.state[slot] = static_cast<int32_t>(code);
      continue;
    }
    // Pressed in this step (1), or tapped (3): a step sees a tap as a press.
    controls.state[slot] = 1;
    controls.previousPressTicks[slot] = controls.pressTicks[slot];
    controls.pressTicks[slot] = static_cast<int32_t>(StepClockMs(step));
  }
  if (word & NET_PAD_SPACE) AddKey(keys, KEY_SPACE);
  if (word & NET_PAD_ESCAPE) AddKey(keys, KEY_ESCAPE);
}
