#include "app/controls.h"

#include <SDL.h>

#include "settings/settings.h"
#include "sim/game_record.h"

int32_t (&controlState)[CONTROL_SLOT_COUNT] = game.controls.state;
int32_t (&pressTicks)[CONTROL_SLOT_COUNT] = game.controls.pressTicks;
int32_t (&previousPressTicks)[CONTROL_SLOT_COUNT] = game.controls.previousPressTicks;
int32_t& difficulty = game.flow.difficulty;
static_assert(CONTROL_SLOT_COUNT == RECORD_CONTROL_SLOTS, "the record holds every control slot");

// Long before any real press, so that a first press never looks like a double tap.
constexpr int32_t NO_PRESS_TICKS = -20000;

struct KeyBinding {
  SDLKey key;
  int slot;
};
constexpr int P2 = CONTROLS_PER_PLAYER;
// Player 1 has the keypad, the arrows with Enter, and a block around P; player 2 a block around S.
static const KeyBinding KEY_BINDINGS[] = {
    {SDLK_KP2, CONTROL_DOWN},          {SDLK_DOWN, CONTROL_DOWN},        {SDLK_SEMICOLON, CONTROL_DOWN},
    {SDLK_KP3, CONTROL_DOWN_RIGHT},    {SDLK_QUOTE, CONTROL_DOWN_RIGHT},
    {SDLK_KP6, CONTROL_RIGHT},         {SDLK_RIGHT, CONTROL_RIGHT},      {SDLK_LEFTBRACKET, CONTROL_RIGHT},
    {SDLK_KP9, CONTROL_UP_RIGHT},      {SDLK_MINUS, CONTROL_UP_RIGHT},
    {SDLK_KP8, CONTROL_UP},            {SDLK_UP, CONTROL_UP},            {SDLK_0, CONTROL_UP},
    {SDLK_KP7, CONTROL_UP_LEFT},       {SDLK_9, CONTROL_UP_LEFT},
    {SDLK_KP4, CONTROL_LEFT},          {SDLK_LEFT, CONTROL_LEFT},        {SDLK_o, CONTROL_LEFT},
    {SDLK_KP1, CONTROL_DOWN_LEFT},     {SDLK_l, CONTROL_DOWN_LEFT},
    {SDLK_KP5, CONTROL_ATTACK},        {SDLK_p, CONTROL_ATTACK},         {SDLK_PERIOD, CONTROL_ATTACK},
    {SDLK_KP0, CONTROL_JUMP},          {SDLK_COMMA, CONTROL_JUMP},
    {SDLK_RETURN, CONTROL_POTION},     {SDLK_KP_ENTER, CONTROL_POTION},
    {SDLK_x, P2 + CONTROL_DOWN},       {SDLK_c, P2 + CONTROL_DOWN_RIGHT}, {SDLK_d, P2 + CONTROL_RIGHT},
    {SDLK_e, P2 + CONTROL_UP_RIGHT},   {SDLK_w, P2 + CONTROL_UP},         {SDLK_q, P2 + CONTROL_UP_LEFT},
    {SDLK_a, P2 + CONTROL_LEFT},       {SDLK_z, P2 + CONTROL_DOWN_LEFT},
    {SDLK_s, P2 + CONTROL_ATTACK},     {SDLK_LSHIFT, P2 + CONTROL_ATTACK},
    {SDLK_TAB, P2 + CONTROL_JUMP},     {SDLK_LCTRL, P2 + CONTROL_POTION},
};

int ControlSlotForKey(int key) {
  for (const KeyBinding& binding : KEY_BINDINGS) {
    if (binding.key == key) return binding.slot;
  }
  return -1;
}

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

void SetControlAt(int key, bool pressed, int32_t ticks) {
  int slot = ControlSlotForKey(key);
  if (slot < 0) return;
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
