#include "app/controls.h"

#include <SDL.h>

#include "settings/player_keys.h"
#include "settings/settings.h"
#include "sim/game_record.h"

int32_t (&controlState)[CONTROL_SLOT_COUNT] = game.controls.state;
int32_t (&pressTicks)[CONTROL_SLOT_COUNT] = game.controls.pressTicks;
int32_t (&previousPressTicks)[CONTROL_SLOT_COUNT] = game.controls.previousPressTicks;
int32_t& difficulty = game.flow.difficulty;
static_assert(CONTROL_SLOT_COUNT == RECORD_CONTROL_SLOTS, "the record holds every control slot");

// Long before any real press, so that a first press never looks like a double tap.
constexpr int32_t NO_PRESS_TICKS = -20000;

// The usual layouts and each player's own keys live with the settings (settings/player_keys.h),
// which the configurator shares.
int ControlSlotForKey(int key) { return SlotForKey(settings.extra, key); }

// Slots pressed and let go again before any step saw the press: the next step
// still sees it, and the release follows after that step. Outside the game
// record, like the keys themselves.
static bool releaseAfterStep[CONTROL_SLOT_COUNT];

void ResetControls() {
  for (int slot = 0; slot < CONTROL_SLOT_COUNT; ++slot) {
    controlState[slot] = 0;
    pressTicks[slot] = NO_PRESS_TICKS;
    previousPressTicks[slot] = NO_PRESS_TICKS;
    releaseAfterStep[slot] = false;
  }
}

void SetControlAt(int key, bool pressed, int32_t ticks) { SetControlSlotAt(ControlSlotForKey(key), pressed, ticks); }

void (*controlSlotDivert)(int slot, bool pressed) = nullptr;

void SetControlSlotAt(int slot, bool pressed, int32_t ticks) {
  if (slot < 0 || slot >= CONTROL_SLOT_COUNT) return;
  if (controlSlotDivert) {
    controlSlotDivert(slot, pressed);
    return;
  }
  if (!pressed) {
    // A slot is released even if another of its keys is still down.
    if (controlState[slot] == 1)
      releaseAfterStep[slot] = true;
    else
      controlState[slot] = 0;
    return;
  }
  if (controlState[slot] == 1 && releaseAfterStep[slot]) {
    // Pressed again before a step: one press for play, stamped as the second.
    releaseAfterStep[slot] = false;
    previousPressTicks[slot] = pressTicks[slot];
    pressTicks[slot] = ticks;
    return;
  }
  if (controlState[slot] != 0) return;   // a second key of a held slot adds nothing
  controlState[slot] = 1;
  previousPressTicks[slot] = pressTicks[slot];
  pressTicks[slot] = ticks;
}

// Stamped with the step clock of the step that will see the press.
void SetControl(int key, bool pressed) { SetControlAt(key, pressed, static_cast<int32_t>(StepClockMs(game.steps))); }

void PromoteControls() {
  for (int slot = 0; slot < CONTROL_SLOT_COUNT; ++slot) {
    if (controlState[slot] == 1) controlState[slot] = releaseAfterStep[slot] ? 0 : 2;
    releaseAfterStep[slot] = false;
  }
}
