#include "app/controls.h"

#include <SDL.h>

#include "app/replay.h"
#include "flow/game_state.h"
#include "flow/options_page.h"
#include "settings/settings.h"

int32_t controlState[CONTROL_SLOT_COUNT];
int32_t pressTicks[CONTROL_SLOT_COUNT];
int32_t previousPressTicks[CONTROL_SLOT_COUNT];
int32_t difficulty = 1;

// Long before any real press, so that a first press never looks like a double tap.
constexpr int32_t NO_PRESS_TICKS = -20000;

// The usual layouts and each player's own keys live with the settings (settings/player_keys.h),
// which the configurator shares.
int ControlSlotForKey(int key) { return SlotForKey(settings.extra, key); }

void ResetControls() {
  for (int slot = 0; slot < CONTROL_SLOT_COUNT; ++slot) {
    controlState[slot] = 0;
    pressTicks[slot] = NO_PRESS_TICKS;
    previousPressTicks[slot] = NO_PRESS_TICKS;
  }
}

void SetControlAt(int key, bool pressed, int32_t ticks) { SetControlSlotAt(ControlSlotForKey(key), pressed, ticks); }

void SetControlSlotAt(int slot, bool pressed, int32_t ticks) {
  if (slot < 0 || slot >= CONTROL_SLOT_COUNT) return;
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
    case SDLK_F8: SetMenuPage(MENU_PAGE_OPTIONS, true); break;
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
    case MENU_PAGE_OPTIONS:
      OptionsPageKey(key);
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
  if (gameState == GAME_MENU) {
    MenuKey(key);
  } else if (gameState == GAME_PLAY) {
    PlayKey(key);
  }
}
