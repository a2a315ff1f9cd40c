#include "flow/menu_keys.h"

#include <SDL.h>

#include <cstdlib>

#include "app/controls.h"
#include "flow/game_state.h"
#include "flow/online_page.h"
#include "flow/options_page.h"
#include "settings/settings.h"
#include "sim/game_record.h"

static void StartGameFromMenu() {
  game.flow.players = settings.numplayers == 2 ? 2 : 1;   // the game takes the setting as it stands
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
    case SDLK_F2:
      settings.numplayers = settings.numplayers == 1 ? 2 : 1;
      MarkSettingChosen("numplayers");
      break;
    case SDLK_F3: difficulty = (difficulty + 1) % 3; break;
    case SDLK_F4:
      settings.assignjoy = (settings.assignjoy + 1) % 3;
      MarkSettingChosen("assignjoy");
      break;
    case SDLK_F5: SetMenuPage(MENU_PAGE_HIGH_SCORES, true); break;
    case SDLK_F6: SetMenuPage(MENU_PAGE_INFO1, true); break;
    case SDLK_F7: SetMenuPage(MENU_PAGE_INFO2, true); break;
    case SDLK_F8: SetMenuPage(MENU_PAGE_OPTIONS, true); break;
    case SDLK_F9: EnterOnlinePage(); break;
    default: break;
  }
}

static void MenuKey(int key, char typed) {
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
    case MENU_PAGE_ONLINE:
      OnlinePageKey(key, typed);
      break;
    default:
      break;
  }
}

static void PlayKey(int key) {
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
      game.flow.quitRequestTime = 0.0f;
    } else {
      gameState = GAME_STAGE_FADE_OUT;
      gameStateTime = 0.0f;
    }
  }
}

static void MenuKeyPressed(int key, char typed) {
  // Escape while start-up still loads, before the first frame shows the menu
  // (a slow start is seconds of it): there is nothing to fade out, the game ends.
  if (gameState == GAME_START && key == SDLK_ESCAPE) std::exit(0);
  // The menu shows while it fades in, and that takes as long as its first
  // frames do: a key pressed then (Escape to quit) is the menu's, not lost.
  if (gameState == GAME_MENU || gameState == GAME_MENU_FADE_IN) {
    if (!NetworkGameTakesKey(key)) MenuKey(key, typed);
  } else if (gameState == GAME_PLAY) {
    PlayKey(key);
  }
}

void HandleMenuKey(int key) { MenuKeyPressed(key, TypedAddressCharacter(key, SDL_GetModState(), 0)); }

void HandleMenuKey(const SDL_keysym& keysym) {
  MenuKeyPressed(keysym.sym, TypedAddressCharacter(keysym.sym, keysym.mod, keysym.unicode));
}

void PlayKeyReachesPlay(int key) {
  if (gameState == GAME_PLAY) PlayKey(key);
}
