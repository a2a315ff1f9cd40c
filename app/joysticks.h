// The joysticks and gamepads: every one SDL sees is opened, and each player
// may have one of his own (settings joy1, joy2) with the buttons he chose;
// a file that names neither keeps the single assignjoy of old.
#pragma once

union SDL_Event;

constexpr int JOYSTICKS_OPEN_MAX = 16;

// Whole run: from OpenJoysticks at start-up to CloseJoysticks at shutdown.
void OpenJoysticks();
void CloseJoysticks();
int OpenJoystickCount();
// SDL's name of joystick index (0-based), or "" when there is none.
const char* JoystickName(int index);
// The player (0 or 1) a joystick drives, or -1.
int JoystickPlayer(int which);
// Axis, hat and button events: the player's control slots in every state,
// and in the menus the page keys (start, back, up, down, left, right).
void HandleJoystickEvent(const SDL_Event& event);
