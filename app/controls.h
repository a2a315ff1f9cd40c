// The players' control slots as play sees them.
#pragma once

#include <cstdint>

constexpr int CONTROL_SLOT_COUNT = 22;
constexpr int CONTROLS_PER_PLAYER = 11;

enum ControlIndex {
  CONTROL_DOWN = 0,
  CONTROL_DOWN_RIGHT = 1,
  CONTROL_RIGHT = 2,
  CONTROL_UP_RIGHT = 3,
  CONTROL_UP = 4,
  CONTROL_UP_LEFT = 5,
  CONTROL_LEFT = 6,
  CONTROL_DOWN_LEFT = 7,
  CONTROL_ATTACK = 8,
  CONTROL_JUMP = 9,
  CONTROL_POTION = 10,
};

// Names for fields of the game record: set by start-up, changed only by
// SetControl between steps and by the promotion at the end of each step.
extern int32_t (&controlState)[CONTROL_SLOT_COUNT];        // 0 released, 1 pressed since last step, 2 held
extern int32_t (&pressTicks)[CONTROL_SLOT_COUNT];          // step-clock ms, latest press
extern int32_t (&previousPressTicks)[CONTROL_SLOT_COUNT];  // step-clock ms, the press before it
extern int32_t& difficulty;                                // 0 easy, 1 normal, 2 hard; not in the settings file

// While a network game runs, this machine's keys and pads drive its player's
// pad, which the network carries to both games, instead of the slots: a slot
// given here goes there (null otherwise).
extern void (*controlSlotDivert)(int slot, bool pressed);

void ResetControls();         // all released, press times -20000
void SetControl(int key, bool pressed);   // key: an SDLKey; stamped with the step clock
// SetControl with the press time given, so that timing rules can be checked without a clock.
void SetControlAt(int key, bool pressed, int32_t ticks);
// The same for a slot directly (the joysticks); a slot out of range does nothing.
void SetControlSlotAt(int slot, bool pressed, int32_t ticks);
// The control slot a key drives, or -1 when it drives none.
int ControlSlotForKey(int key);
// After each step: every 1 becomes 2, or 0 when its keys were let go before
// the step saw the press (a tap shorter than a step is never lost).
void PromoteControls();
