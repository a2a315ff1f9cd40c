#include "app/joysticks.h"

#include <SDL.h>

#include "app/controls.h"
#include "app/frame_timer.h"
#include "flow/game_state.h"
#include "flow/menu_keys.h"
#include "settings/settings.h"
#include "sim/game_record.h"
#include "sim/step.h"

static SDL_Joystick* openJoysticks[JOYSTICKS_OPEN_MAX];
static int openCount = 0;

void OpenJoysticks() {
  CloseJoysticks();
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count && i < JOYSTICKS_OPEN_MAX; ++i) {
    openJoysticks[i] = SDL_JoystickOpen(i);   // null for one that can't be opened; nothing to report
    openCount = i + 1;
  }
}

void CloseJoysticks() {
  for (int i = 0; i < openCount; ++i) {
    if (openJoysticks[i]) SDL_JoystickClose(openJoysticks[i]);
    openJoysticks[i] = nullptr;
  }
  openCount = 0;
}

int OpenJoystickCount() { return openCount; }

const char* JoystickName(int index) {
  if (index < 0 || index >= openCount) return "";
  const char* name = SDL_JoystickName(index);
  return name ? name : "";
}

int JoystickPlayer(int which) {
  const ExtraSettings& extra = settings.extra;
  for (int player = 0; player < PLAYER_COUNT; ++player)
    if (extra.joy[player] == which + 1) return player;
  // The old single assignment: the first joystick, for a player without one of his own.
  if (which == 0 && (settings.assignjoy == 1 || settings.assignjoy == 2)) {
    const int player = settings.assignjoy - 1;
    if (extra.joy[player] == 0) return player;
  }
  return -1;
}

namespace {

// Stamped with the step clock of the step that will see the press, as the keys are.
int32_t Now() { return static_cast<int32_t>(StepClockMs(game.steps)); }

// Which directions each pad holds, for the menus' one row a push: the control
// slots keep a tap until a step has seen it, so they cannot tell a new push.
bool padHeld[2][CONTROLS_PER_PLAYER];

void SetSlot(int player, int control, bool pressed) {
  padHeld[player][control] = pressed;
  SetControlSlotAt(player * CONTROLS_PER_PLAYER + control, pressed, Now());
}

// The menus take the pad's presses as page keys; the main page's start opens
// the start page, and back there does nothing rather than quit the game.
void MenuKeyFromPad(int key) {
  if (gameState != GAME_MENU) return;
  if (menuPage == MENU_PAGE_MAIN) {
    if (key == SDLK_ESCAPE) return;
    if (key == SDLK_RETURN) key = SDLK_F1;
  }
  HandleMenuKey(key);
}

void Axis(int player, const SDL_JoyAxisEvent& motion) {
  int positive, negative, positiveKey, negativeKey;
  if (motion.axis == 0) {
    positive = CONTROL_RIGHT;
    negative = CONTROL_LEFT;
    positiveKey = SDLK_RIGHT;
    negativeKey = SDLK_LEFT;
  } else if (motion.axis == 1) {
    positive = CONTROL_DOWN;
    negative = CONTROL_UP;
    positiveKey = SDLK_DOWN;
    negativeKey = SDLK_UP;
  } else {
    return;
  }
  if (motion.value >= JOYSTICK_DEAD_ZONE) {
    if (!padHeld[player][positive]) MenuKeyFromPad(positiveKey);
    SetSlot(player, positive, true);
  } else if (motion.value <= -JOYSTICK_DEAD_ZONE) {
    if (!padHeld[player][negative]) MenuKeyFromPad(negativeKey);
    SetSlot(player, negative, true);
  } else {
    SetSlot(player, positive, false);
    SetSlot(player, negative, false);
  }
}

// The D-pad reports its whole state at once: each direction follows it.
void Hat(int player, const SDL_JoyHatEvent& hat) {
  struct Direction {
    Uint8 bit;
    int control, key;
  };
  const Direction directions[4] = {{SDL_HAT_UP, CONTROL_UP, SDLK_UP},
                                   {SDL_HAT_DOWN, CONTROL_DOWN, SDLK_DOWN},
                                   {SDL_HAT_LEFT, CONTROL_LEFT, SDLK_LEFT},
                                   {SDL_HAT_RIGHT, CONTROL_RIGHT, SDLK_RIGHT}};
  for (const Direction& d : directions) {
    const bool on = (hat.value & d.bit) != 0;
    if (on && !padHeld[player][d.control]) MenuKeyFromPad(d.key);
    SetSlot(player, d.control, on);
  }
}

void Button(int player, const SDL_JoyButtonEvent& button) {
  if (button.state != SDL_PRESSED) return;
  const int32_t* roles = settings.extra.joybuttons[player];
  if (button.button == roles[JOY_ROLE_PAUSE]) {
    if (gameState == GAME_PLAY) QueuePlayKey(SDLK_SPACE);   // part of the next step's input
    MenuKeyFromPad(SDLK_RETURN);
    return;
  }
  const int controls[3] = {CONTROL_ATTACK, CONTROL_JUMP, CONTROL_POTION};
  for (int role = JOY_ROLE_ATTACK; role <= JOY_ROLE_POTION; ++role) {
    if (button.button != roles[role]) continue;
    // Release first, so that every button press counts as a new press even while held.
    SetSlot(player, controls[role], false);
    SetSlot(player, controls[role], true);
    if (role == JOY_ROLE_JUMP) MenuKeyFromPad(SDLK_ESCAPE);
    return;
  }
}

}  // namespace

void HandleJoystickEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_JOYAXISMOTION: {
      const int player = JoystickPlayer(event.jaxis.which);
      if (player >= 0) Axis(player, event.jaxis);
      break;
    }
    case SDL_JOYHATMOTION: {
      const int player = JoystickPlayer(event.jhat.which);
      if (player >= 0 && event.jhat.hat == 0) Hat(player, event.jhat);
      break;
    }
    case SDL_JOYBUTTONDOWN: {
      const int player = JoystickPlayer(event.jbutton.which);
      if (player >= 0) Button(player, event.jbutton);
      break;
    }
    default:
      break;   // button releases are not used: a button's slot stays held until pressed again
  }
}
