// The settings added after the first fourteen: the frame limit, the two
// volumes, each player's own keys and each player's joystick. Shared by the
// game and the configurator, so nothing here needs SDL's library (only its
// key numbers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int PLAYER_COUNT = 2;
constexpr int PLAYER_ACTION_COUNT = 7;
constexpr int JOY_BUTTON_ROLE_COUNT = 4;
constexpr int JOY_BUTTON_LIMIT = 32;       // buttons a player may choose: 0..31
constexpr int KEY_NUMBER_LIMIT = 323;      // SDL 1.2 key numbers are below this (SDLK_LAST)
constexpr int DEFAULT_MAX_FPS = 60;        // frames a second in play when the swap does not pace
constexpr int MAX_FPS_LIMIT = 1000;

// The actions a player can give a key of his own, in the order the options
// page and the configurator ask them.
enum PlayerAction {
  ACTION_UP = 0,
  ACTION_DOWN = 1,
  ACTION_LEFT = 2,
  ACTION_RIGHT = 3,
  ACTION_ATTACK = 4,
  ACTION_JUMP = 5,
  ACTION_POTION = 6,
};

enum JoyButtonRole {
  JOY_ROLE_ATTACK = 0,
  JOY_ROLE_JUMP = 1,
  JOY_ROLE_POTION = 2,
  JOY_ROLE_PAUSE = 3,   // also starts and confirms in the menus
};

// Part of Settings (settings/settings.h), after the first fourteen keys.
// Steps between a key and the step it acts in, in a network game this machine
// hosts: more hides a longer path to the partner, at the cost of feel.
constexpr int32_t NET_DELAY_AUTO = -1;   // "auto": the host chooses from the round trip at the handshake
constexpr int32_t DEFAULT_NET_DELAY = NET_DELAY_AUTO;
constexpr int32_t MAX_NET_DELAY = 8;

struct ExtraSettings {
  int32_t maxfps = DEFAULT_MAX_FPS;   // frames a second at most in play, 0 no limit
  int32_t musicvolume = 100;          // percent of the music's own loudness; 0 no music
  int32_t soundvolume = 100;          // percent, sound effects; 0 none
  int32_t keys[PLAYER_COUNT][PLAYER_ACTION_COUNT] = {};   // SDL key number; 0 the usual keys
  int32_t joy[PLAYER_COUNT] = {};     // 0 none, n: the n-th joystick SDL lists
  int32_t joybuttons[PLAYER_COUNT][JOY_BUTTON_ROLE_COUNT] = {{0, 1, 2, 9}, {0, 1, 2, 9}};
  int32_t netdelay = DEFAULT_NET_DELAY;   // a hosted network game's input delay, steps, or NET_DELAY_AUTO
};

// The control slot (player base + control index) an action drives.
int ActionSlot(int player, int action);
// File key of an action ("p1up") and of a joystick button role ("joy1attack").
std::string ActionKeyName(int player, int action);
// Index of an extra key, or -1.
int FindExtraKey(const char* name);
// The file key of an extra key's index ("maxfps", "p1up", "netdelay").
std::string ExtraKeyName(int key);
// Applies a value read from the file. Null when it was taken as it stands;
// otherwise why not ("not a whole number", "outside 0 to 100"), and the
// field then holds its default.
const char* ApplyExtraSetting(ExtraSettings* extra, int key, const char* value);
// What the file holds for an extra key with these settings ("60").
std::string ExtraValueText(const ExtraSettings& extra, int key);
// Own keys given to more than one action go back to the usual keys, for every
// action that shared them; one sentence each (no file name, no full stop),
// naming the actions and the key.
std::vector<std::string> ClearSharedKeys(ExtraSettings* extra);
// The "set key value" lines of the extra keys, in their fixed order.
void AppendExtraSettings(const ExtraSettings& extra, std::string* text);

// The control slot a key drives with these settings, or -1. A player's own
// key replaces the usual keys of that action; the usual diagonal keys stay.
int SlotForKey(const ExtraSettings& extra, int key);
// When key already drives some other action (an own key or a usual one that
// is still in force), says which and returns true: a key serves one action.
bool KeyClashes(const ExtraSettings& extra, int player, int action, int key, int* otherPlayer,
                int* otherAction);
// A readable name of a key ("a", "keypad 5", "left shift"); "key N" for the rest.
std::string KeyName(int key);
// The usual keys of an action joined by commas, for the options page and the configurator.
std::string UsualKeysText(int player, int action);
