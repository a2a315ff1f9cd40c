// Which page of the menu is shown, and its cross-fade from the page before.
// Outside the game record: the menu is not play.
#pragma once

#include <cstdint>

enum MenuPage {
  MENU_PAGE_MAIN = 0,
  MENU_PAGE_START = 1,
  MENU_PAGE_COMPLETED = 2,
  MENU_PAGE_HIGH_SCORES = 3,
  MENU_PAGE_INFO1 = 4,
  MENU_PAGE_INFO2 = 5,
};

// Whole run.
extern int32_t menuPage;
extern int32_t previousMenuPage;
extern float menuPageFade;      // 0..1, 1 = cross-fade finished

void SetMenuPage(int page, bool animate);
