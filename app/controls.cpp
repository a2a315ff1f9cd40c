#include "app/controls.h"

#include <SDL.h>
#include <cstdlib>

#include "app/replay.h"
#include "flow/game_state.h"
#include "settings/settings.h"

int32_t controlState[CONTROL_SLOT_COUNT];
int32_t pressTicks[CONTROL_SLOT_COUNT];
int32_t previousPressTicks[CONTROL_SLOT_COUNT];
int32_t difficulty = 1;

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

void ResetControls() {
  for (int slot = 0; slot < CONTROL_SLOT_COUNT; ++slot) {
    controlState[slot] = 0;
    pressTicks[slot] = NO_PRESS_TICKS;
    previousPressTicks[slot] = NO_PRESS_TICKS;
  }
}

void SetControlAt(int key, bool pressed, int32_t ticks) {
  int slot = ControlSlotForKey(key);
  if (slot < 0) return;
  if (!pressed) {
    // A slot is released even if another of its keys is still down.
    controlState[slot] = 0;
    return;
  }
  if (controlState[slot] != 0) return;   // a second key of a held slot adds nothing
  controlState[slot] = 1;
  previousPressTicks[slot] = pressTicks[slot];
  pressTicks[slot] = ticks;
}

void SetControl(int key, bool pressed) { SetControlAt(key, pressed, static_cast<int32_t>(SDL_GetTicks())); }

void PromoteControls() {
  for (int slot = 0; slot < CONTROL_SLOT_COUNT; ++slot) {
    if (controlState[slot] == 1) controlState[slot] = 2;
  }
}

static void StartGameFromMenu() {
  gameState = GAME_MENU_FADE_OUT;
  gameStateTime = 0.0f;
}

static void MainPageKey(int key) {
  switch (key) {
    case SDLK_ESCAPE:
      gameState = GAME_QUIT_FADE_OUT;
      gameStateTime = 0.0f;
      break;
    case SDLK_F1: SetMenuPage(MENU_PAGE_START, true); break;
    case SDLK_F2: settings.numplayers = settings.numplayers == 1 ? 2 : 1; break;
    case SDLK_F3: difficulty = (difficulty + 1) % 3; break;
    case SDLK_F4: settings.assignjoy = (settings.assignjoy + 1) % 3; break;
    case SDLK_F5: SetMenuPage(MENU_PAGE_HIGH_SCORES, true); break;
    case SDLK_F6: SetMenuPage(MENU_PAGE_INFO1, true); break;
    case SDLK_F7: SetMenuPage(MENU_PAGE_INFO2, true); break;
    default: break;
  }
}

static void MenuKey(int key) {
  bool confirm = key == SDLK_RETURN || key == SDLK_SPACE;
  switch (menuPage) {
    case MENU_PAGE_MAIN:
      MainPageKey(key);
      break;
    case MENU_PAGE_START:
      if (confirm || key == SDLK_ESCAPE || key == SDLK_F1) StartGameFromMenu();
      break;
    case MENU_PAGE_COMPLETED:
      if (confirm || key == SDLK_ESCAPE) SetMenuPage(MENU_PAGE_HIGH_SCORES, true);
      break;
    case MENU_PAGE_HIGH_SCORES:
    case MENU_PAGE_INFO1:
    case MENU_PAGE_INFO2:
      if (confirm || key == SDLK_ESCAPE) SetMenuPage(MENU_PAGE_MAIN, true);
      break;
    default:
      break;
  }
}

static void PlayKey(int key) {
  ReplayPlayKey(key);
  if (key == SDLK_SPACE) {
    // Space first cuts the stage's opening phase short; only after it does it pause.
    if (gameStateTime < 4.0f) {
      gameStateTime = 4.0f;
    } else {
      paused = !paused;
    }
  } else if (key == SDLK_ESCAPE) {
    if (!quitRequested) {
      quitRequested = true;
      quitRequestTime = 0.0f;
    } else {
      gameState = GAME_STAGE_FADE_OUT;
      gameStateTime = 0.0f;
    }
  }
}

void HandleMenuKey(int key) {
  // Escape while start-up still loads, before the first frame shows the menu
  // (a slow start is seconds of it): there is nothing to fade out, the game ends.
  if (gameState == GAME_START && key == SDLK_ESCAPE) std::exit(0);
  // The menu shows while it fades in, and that takes as long as its first
  // frames do: a key pressed then (Escape to quit) is the menu's, not lost.
  if (gameState == GAME_MENU || gameState == GAME_MENU_FADE_IN) {
    MenuKey(key);
  } else if (gameState == GAME_PLAY) {
    PlayKey(key);
  }
}
