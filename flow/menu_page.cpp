/*
 * Switches the menu page, restarting or skipping the cross-fade.
 */
#include "flow/menu_page.h"

int32_t menuPage = MENU_PAGE_MAIN;
int32_t previousMenuPage = MENU_PAGE_MAIN;
float menuPageFade = 1.0f;

void SetMenuPage(int page, bool animate) {
  if (animate) {
    // Must run before menuPage changes, or the outgoing page is lost.
    previousMenuPage = menuPage;
    menuPageFade = 0.0f;
  } else {
    menuPageFade = 1.0f;
  }
  menuPage = page;
}
