// The options page of the menu (F8): volumes, the window, the frame limit,
// detail, language, and each player's keys and joystick; with the switches
// that work everywhere (Alt+Enter, the pause when the window loses focus,
// the pointer over the menus).
#pragma once

#include <string>

struct OverlayList;
struct SDL_ActiveEvent;

constexpr int MENU_PAGE_OPTIONS = 6;   // after the six pages of old

enum OptionsSection {
  OPTIONS_GENERAL = 0,
  OPTIONS_PLAYER1 = 1,   // the keys, joystick and buttons of player 1
  OPTIONS_PLAYER2 = 2,
};

// Whole run: where the page stands; kept while the page is left and re-entered.
struct OptionsPageState {
  int section = OPTIONS_GENERAL;
  int row = 0;
  int waitingAction = -1;    // an action whose new key the next key press gives; -1 none
  std::string message;       // the page's last line: what a change did or why it was refused
  std::string language;      // the texts' language, taken at the first use: a change shows at the next start
};
extern OptionsPageState optionsPage;

// The row counts of the sections.
int OptionsRowCount(int section);
// A key press while the options page is shown.
void OptionsPageKey(int key);
// The page's texts (in the language the game started in), appended to list.
void BuildOptionsPage(float alpha, OverlayList* list);
// The main page's item for the page.
const char* OptionsMenuItem();

// Window and full screen at once where SDL can; false when it could not.
bool ToggleFullScreen();
// In play, a window that loses the focus pauses the game (as Space would): true when this one should.
bool FocusLossPauses(const SDL_ActiveEvent& active);
// The pointer shows over the menus in a window, and hides in play and full screen.
void ShowPointerOverMenus();
// Applies the effects volume to the mixer's channels (the music's is flow/music's).
void ApplySoundVolume();
