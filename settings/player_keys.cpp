/*
 * Reads, checks and writes the extra settings, and works out which control slot a key drives. One
 * running index in file order ties each setting's file name to its field, so reading, writing and
 * lookup by name stay in step. Values are applied one at a time; keys shared between actions are
 * cleared once all are in, since a clash shows only then. Looking up a key tries the players' own
 * keys before the table of usual ones. No state is kept here: the functions work on the
 * ExtraSettings they are given.
 */
#include "settings/player_keys.h"

#include <SDL/SDL_keysym.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Control indices of the slots (app/controls.h), kept here so that the
// configurator, which has no SDL, shares the one table of usual keys.
constexpr int SLOTS_PER_PLAYER = 11;
// Indexed by PlayerAction, so the order must follow that enum. The control indices missing here,
// 1, 3, 5 and 7, are the diagonals, which have usual keys but can't be given own ones.
constexpr int ACTION_CONTROL[PLAYER_ACTION_COUNT] = {4, 0, 6, 2, 8, 9, 10};
constexpr const char* ACTION_FILE_NAMES[PLAYER_ACTION_COUNT] = {"up", "down", "left", "right",
                                                              "attack", "jump", "potion"};
// In the order of JoyButtonRole. These words form the key names in the settings file, so changing
// one makes files already written lose that setting.
constexpr const char* ROLE_FILE_NAMES[JOY_BUTTON_ROLE_COUNT] = {"attack", "jump", "potion", "pause"};

// One usual key and the slot it drives. A slot may have several keys, but a key stands in the
// table once, as the lookup stops at the first match.
struct UsualKey {
  int key;
  int slot;
};
constexpr int P2 = SLOTS_PER_PLAYER;
// Player 1 has the keypad, the arrows with Enter, and a block around P; player 2 a block around S.
constexpr UsualKey USUAL_KEYS[] = {
    {SDLK_KP2, 0},       {SDLK_DOWN, 0},      {SDLK_SEMICOLON, 0},
    {SDLK_KP3, 1},       {SDLK_QUOTE, 1},
    {SDLK_KP6, 2},       {SDLK_RIGHT, 2},     {SDLK_LEFTBRACKET, 2},
    {SDLK_KP9, 3},       {SDLK_MINUS, 3},
    {SDLK_KP8, 4},       {SDLK_UP, 4},        {SDLK_0, 4},
    {SDLK_KP7, 5},       {SDLK_9, 5},
    {SDLK_KP4, 6},       {SDLK_LEFT, 6},      {SDLK_o, 6},
    {SDLK_KP1, 7},       {SDLK_l, 7},
    {SDLK_KP5, 8},       {SDLK_p, 8},         {SDLK_PERIOD, 8},
    {SDLK_KP0, 9},       {SDLK_COMMA, 9},
    {SDLK_RETURN, 10},   {SDLK_KP_ENTER, 10},
    {SDLK_x, P2 + 0},    {SDLK_c, P2 + 1},    {SDLK_d, P2 + 2},
    {SDLK_e, P2 + 3},    {SDLK_w, P2 + 4},    {SDLK_q, P2 + 5},
    {SDLK_a, P2 + 6},    {SDLK_z, P2 + 7},
    {SDLK_s, P2 + 8},    {SDLK_LSHIFT, P2 + 8},
    {SDLK_TAB, P2 + 9},  {SDLK_LCTRL, P2 + 10},
};

// Keys the game keeps for itself in every state: they can't be given to an action.
constexpr int RESERVED_KEYS[] = {SDLK_ESCAPE, SDLK_SPACE, SDLK_F11, SDLK_F12, SDLK_F4, SDLK_LALT, SDLK_RALT};

// Extra keys in file order: maxfps, the volumes, 14 player keys, 2 joysticks, 8 buttons, the network delay.
constexpr int EXTRA_PLAIN = 3;
// Each block starts where the one before it ends: own keys at 3, joysticks at 17, buttons at 19,
// the network delay at 27, 28 in all. A setting added in the middle shifts the later ones, and
// ExtraName and ExtraField must both follow.
constexpr int EXTRA_KEYS_FIRST = EXTRA_PLAIN;
constexpr int EXTRA_JOY_FIRST = EXTRA_KEYS_FIRST + PLAYER_COUNT * PLAYER_ACTION_COUNT;
constexpr int EXTRA_BUTTONS_FIRST = EXTRA_JOY_FIRST + PLAYER_COUNT;
constexpr int EXTRA_NET_DELAY = EXTRA_BUTTONS_FIRST + PLAYER_COUNT * JOY_BUTTON_ROLE_COUNT;
constexpr int EXTRA_COUNT = EXTRA_NET_DELAY + 1;
constexpr const char* PLAIN_NAMES[EXTRA_PLAIN] = {"maxfps", "musicvolume", "soundvolume"};

// The keys added after vsync take a plain whole number in decimal: "5abc",
// "1.5", "0x10" and "+5" are refused rather than read as their first digits.
// A number past int32 (40 digits) is out of range, never wrapped.
bool ReadWholeNumber(const char* text, int32_t* result) {
  const bool negative = text[0] == '-';
  const char* digits = negative ? text + 1 : text;
  // Refuses an empty text and a lone minus sign.
  if (*digits == '\0') return false;
  int64_t value = 0;
  for (const char* c = digits; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    // Once the value passes INT64_MAX / 100 further digits are checked but not added. It can't
    // overflow, and it is by then far beyond int32, so the clamp below still gives the right end.
    if (value <= INT64_MAX / 100) value = value * 10 + (*c - '0');
  }
  if (negative) value = -value;
  *result = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
  return true;
}

// The input delay of a hosted network game: its own small reader, as it may
// take words besides numbers.
const char* ReadNetDelay(const char* text, int32_t* delay) {
  // The word is the only way to ask for automatic delay: NET_DELAY_AUTO is -1, but "-1" in the
  // file is refused by the range below. On a refusal *delay is not touched, so the caller's
  // default stays.
  if (std::strcmp(text, "auto") == 0) {
    *delay = NET_DELAY_AUTO;
    return nullptr;
  }
  int32_t number = 0;
  if (!ReadWholeNumber(text, &number)) return "neither auto nor a whole number";
  if (number < 0 || number > MAX_NET_DELAY) return "outside 0 to 8";
  *delay = number;
  return nullptr;
}

std::string ExtraName(int index) {
  if (index < 0 || index >= EXTRA_COUNT) return std::string();
  if (index < EXTRA_KEYS_FIRST) return PLAIN_NAMES[index];
  if (index < EXTRA_JOY_FIRST) {
    // Players come one after the other, seven actions each: index 10 gives k = 7, so player 1,
    // action 0, which is "p2up".
    const int k = index - EXTRA_KEYS_FIRST;
    return ActionKeyName(k / PLAYER_ACTION_COUNT, k % PLAYER_ACTION_COUNT);
  }
  if (index < EXTRA_BUTTONS_FIRST) return "joy" + std::to_string(index - EXTRA_JOY_FIRST + 1);
  if (index == EXTRA_NET_DELAY) return "netdelay";
  // Four roles for each player: index 23 gives k = 4, which is "joy2attack".
  const int k = index - EXTRA_BUTTONS_FIRST;
  return "joy" + std::to_string(k / JOY_BUTTON_ROLE_COUNT + 1) + ROLE_FILE_NAMES[k % JOY_BUTTON_ROLE_COUNT];
}

// Must split the index exactly as ExtraName does, or a value lands in another setting's field. It
// does not check the index, so callers make sure first that it lies in 0 to EXTRA_COUNT - 1.
int* ExtraField(ExtraSettings* extra, int index) {
  if (index == 0) return &extra->maxfps;
  if (index == 1) return &extra->musicvolume;
  if (index == 2) return &extra->soundvolume;
  if (index < EXTRA_JOY_FIRST) {
    const int k = index - EXTRA_KEYS_FIRST;
    return &extra->keys[k / PLAYER_ACTION_COUNT][k % PLAYER_ACTION_COUNT];
  }
  if (index < EXTRA_BUTTONS_FIRST) return &extra->joy[index - EXTRA_JOY_FIRST];
  if (index == EXTRA_NET_DELAY) return &extra->netdelay;
  const int k = index - EXTRA_BUTTONS_FIRST;
  return &extra->joybuttons[k / JOY_BUTTON_ROLE_COUNT][k % JOY_BUTTON_ROLE_COUNT];
}

bool Reserved(int key) {
  for (int reserved : RESERVED_KEYS)
    if (reserved == key) return true;
  return false;
}

// The action of a slot, or -1 for a diagonal.
int SlotAction(int slot) {
  // Drops the player: slot 15 is control 4 of player 2, which is up.
  const int control = slot % SLOTS_PER_PLAYER;
  for (int action = 0; action < PLAYER_ACTION_COUNT; ++action)
    if (ACTION_CONTROL[action] == control) return action;
  return -1;
}

// True when the slot's action has a key of the player's own, which puts its usual keys out of use.
// A diagonal has no action, so its usual keys always stay.
bool OwnKeyInForce(const ExtraSettings& extra, int slot) {
  const int action = SlotAction(slot);
  return action >= 0 && extra.keys[slot / SLOTS_PER_PLAYER][action] != 0;
}

}  // namespace

int ActionSlot(int player, int action) { return player * SLOTS_PER_PLAYER + ACTION_CONTROL[action]; }

std::string ActionKeyName(int player, int action) {
  return "p" + std::to_string(player + 1) + ACTION_FILE_NAMES[action];
}

int FindExtraKey(const char* name) {
  for (int index = 0; index < EXTRA_COUNT; ++index)
    if (ExtraName(index) == name) return index;
  return -1;
}

std::string ExtraKeyName(int key) { return ExtraName(key); }

const char* ApplyExtraSetting(ExtraSettings* extra, int key, const char* value) {
  if (key < 0 || key >= EXTRA_COUNT) return nullptr;
  // A fresh ExtraSettings carries the defaults of the struct itself, so they are written down in
  // one place only.
  const ExtraSettings defaults;
  int* field = ExtraField(extra, key);
  // Anything not taken gets the default, as numplayers and assignjoy do.
  *field = *ExtraField(const_cast<ExtraSettings*>(&defaults), key);
  if (key == EXTRA_NET_DELAY) return ReadNetDelay(value, field);
  int32_t number = 0;
  if (!ReadWholeNumber(value, &number)) return "not a whole number";
  const char* why = nullptr;
  if (key == 0) {
    if (number < 0 || number > MAX_FPS_LIMIT) why = "outside 0 to 1000";
  } else if (key < EXTRA_KEYS_FIRST) {
    if (number < 0 || number > 100) why = "outside 0 to 100";
  } else if (key < EXTRA_JOY_FIRST) {
    // 0 passes, and means the usual keys.
    if (number < 0 || number >= KEY_NUMBER_LIMIT) why = "no key (outside 0 to 322)";
    else if (Reserved(number)) why = "a key the game keeps for itself";
  } else if (key < EXTRA_BUTTONS_FIRST) {
    if (number < 0 || number > 16) why = "outside 0 to 16";
  } else {
    if (number < 0 || number >= JOY_BUTTON_LIMIT) why = "outside 0 to 31";
  }
  if (!why) *field = number;
  return why;
}

std::string ExtraValueText(const ExtraSettings& extra, int key) {
  if (key < 0 || key >= EXTRA_COUNT) return std::string();
  // ExtraField takes a pointer it could write through, so it gets a copy.
  ExtraSettings copy = extra;
  const int value = *ExtraField(&copy, key);
  if (key == EXTRA_NET_DELAY && value == NET_DELAY_AUTO) return "auto";
  return std::to_string(value);
}

std::vector<std::string> ClearSharedKeys(ExtraSettings* extra) {
  std::vector<std::string> said;
  constexpr int OWN_KEYS = PLAYER_COUNT * PLAYER_ACTION_COUNT;
  for (int first = 0; first < OWN_KEYS; ++first) {
    const int key = extra->keys[first / PLAYER_ACTION_COUNT][first % PLAYER_ACTION_COUNT];
    // 0 is no own key, so any number of actions may hold it.
    if (key == 0) continue;
    std::string names = ExtraName(EXTRA_KEYS_FIRST + first);
    int sharing = 1;
    for (int other = first + 1; other < OWN_KEYS; ++other) {
      int32_t& otherKey = extra->keys[other / PLAYER_ACTION_COUNT][other % PLAYER_ACTION_COUNT];
      if (otherKey != key) continue;
      names += ", " + ExtraName(EXTRA_KEYS_FIRST + other);
      // Cleared at once, so that the outer loop skips this action later and the key is reported
      // only once. The first action is cleared after the scan.
      otherKey = 0;
      ++sharing;
    }
    if (sharing == 1) continue;
    extra->keys[first / PLAYER_ACTION_COUNT][first % PLAYER_ACTION_COUNT] = 0;
    const size_t last = names.rfind(", ");
    // With two names the only comma becomes "and": p1up and p2jump both at 97 give "p1up and
    // p2jump are both key 97 (a)".
    if (sharing == 2) names.replace(last, 2, " and ");
    said.push_back(names + (sharing == 2 ? " are both key " : " are all key ") + std::to_string(key) + " (" + KeyName(key) +
                   "); each of them has its usual keys instead");
  }
  return said;
}

void AppendExtraSettings(const ExtraSettings& extra, std::string* text) {
  ExtraSettings copy = extra;
  for (int index = 0; index < EXTRA_COUNT; ++index) {
    *text += "set " + ExtraName(index) + " " + ExtraValueText(copy, index) + "\n";
  }
}

int SlotForKey(const ExtraSettings& extra, int key) {
  // Without this, key 0 would match the first action that has no own key.
  if (key <= 0) return -1;
  // Own keys first, in file order: with a file that gives one key twice, the first wins.
  for (int player = 0; player < PLAYER_COUNT; ++player)
    for (int action = 0; action < PLAYER_ACTION_COUNT; ++action)
      if (extra.keys[player][action] == key) return ActionSlot(player, action);
  // If player 1 takes W for up, W is found above and no longer moves player 2, while player 1's
  // keypad 8, up arrow and 0 stop working here.
  for (const UsualKey& usual : USUAL_KEYS)
    if (usual.key == key && !OwnKeyInForce(extra, usual.slot)) return usual.slot;
  return -1;
}

bool KeyClashes(const ExtraSettings& extra, int player, int action, int key, int* otherPlayer,
                int* otherAction) {
  *otherPlayer = -1;
  *otherAction = -1;
  // A reserved key belongs to no player, so both outputs stay -1.
  if (Reserved(key)) return true;
  const int slot = SlotForKey(extra, key);
  // Choosing the key an action already has is no clash. A usual diagonal key is one, but with
  // *otherAction at -1: keypad 3 gives player 0 and action -1, so callers must not use it as an
  // index unchecked.
  if (slot < 0 || slot == ActionSlot(player, action)) return false;
  *otherPlayer = slot / SLOTS_PER_PLAYER;
  *otherAction = SlotAction(slot);
  return true;
}

std::string KeyName(int key) {
  struct Named {
    int key;
    const char* name;
  };
  static const Named NAMES[] = {
      {SDLK_BACKSPACE, "backspace"}, {SDLK_TAB, "tab"},          {SDLK_RETURN, "return"},
      {SDLK_SPACE, "space"},         {SDLK_UP, "up"},            {SDLK_DOWN, "down"},
      {SDLK_LEFT, "left"},           {SDLK_RIGHT, "right"},      {SDLK_INSERT, "insert"},
      {SDLK_DELETE, "delete"},       {SDLK_HOME, "home"},        {SDLK_END, "end"},
      {SDLK_PAGEUP, "page up"},      {SDLK_PAGEDOWN, "page down"}, {SDLK_LSHIFT, "left shift"},
      {SDLK_RSHIFT, "right shift"},  {SDLK_LCTRL, "left ctrl"},  {SDLK_RCTRL, "right ctrl"},
      {SDLK_KP_PERIOD, "keypad ."},  {SDLK_KP_DIVIDE, "keypad /"}, {SDLK_KP_MULTIPLY, "keypad *"},
      {SDLK_KP_MINUS, "keypad -"},   {SDLK_KP_PLUS, "keypad +"}, {SDLK_KP_ENTER, "keypad enter"},
  };
  for (const Named& named : NAMES)
    if (named.key == key) return named.name;
  // Relies on SDL numbering the keypad digits, and below them F1 to F15, in one unbroken run.
  if (key >= SDLK_KP0 && key <= SDLK_KP9) return "keypad " + std::to_string(key - SDLK_KP0);
  if (key >= SDLK_F1 && key <= SDLK_F15) return "F" + std::to_string(key - SDLK_F1 + 1);
  // SDL 1.2 numbers these keys by their ASCII characters. Space and delete lie just outside the
  // range and are named in the table.
  if (key > 32 && key < 127) return std::string(1, static_cast<char>(key));
  return "key " + std::to_string(key);
}

std::string UsualKeysText(int player, int action) {
  std::string text;
  // Lists the table's keys in its order, whether or not an own key replaces them: player 0's up
  // gives "keypad 8, up, 0".
  for (const UsualKey& usual : USUAL_KEYS) {
    if (usual.slot != ActionSlot(player, action)) continue;
    if (!text.empty()) text += ", ";
    text += KeyName(usual.key);
  }
  return text;
}
