// The game-state globals and the menu page switch. GameFrame here is a
// stand-in that only runs the clock and shows a black frame; the state
// machine with its menus, stages and fades replaces it.
#include "flow/game_state.h"

#include <SDL.h>
#include <GL/gl.h>

#include "app/controls.h"
#include "app/frame_timer.h"
#include "app/screenshot.h"

int32_t gameState = GAME_START;
float gameStateTime = 0.0f;
int32_t stageNumber = 0;
bool paused = false;
bool quitRequested = false;
float playTime = 0.0f;
int32_t menuPage = MENU_PAGE_MAIN;
int32_t previousMenuPage = MENU_PAGE_MAIN;
float menuPageFade = 1.0f;

float quitRequestTime = 0.0f;

void SetMenuPage(int page, bool animate) {
  if (animate) {
    previousMenuPage = menuPage;
    menuPageFade = 0.0f;
  } else {
    menuPageFade = 1.0f;
  }
  menuPage = page;
}

void GameFrame() {
  // The clock stops at the first value at or above 4 s.
  if (gameStateTime < 4.0f) gameStateTime += frameDelta;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SwapFrameBuffers();
}
