// The options page without a window: its keys, what they change, and the
// texts it draws in both languages.
#include "flow/options_page.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "flow/game_state.h"
#include "flow/menu.h"
#include "scene/camera.h"
#include "scene/hud.h"
#include "settings/settings.h"

namespace {

class OptionsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = Settings{};
    optionsPage = OptionsPageState{};
    gameState = GAME_MENU;
    menuPage = MENU_PAGE_OPTIONS;
    fadeLevel = 1.0f;
  }
  void TearDown() override {
    settings = Settings{};
    optionsPage = OptionsPageState{};
  }
  static void Keys(std::initializer_list<int> keys) {
    for (int key : keys) OptionsPageKey(key);
  }
  const OverlayList& Build() {
    list.count = 0;
    BuildOptionsPage(1.0f, &list);
    return list;
  }
  // A row's text without the mark of the chosen row.
  std::string Row(int row) {
    const std::string text = Build().items[2 + row].text;
    return text.compare(0, 2, "> ") == 0 ? text.substr(2) : text;
  }
  OverlayList list;
};

TEST_F(OptionsPage, GeneralRowsChangeTheirSettings) {
  struct Case {
    const char* name;
    std::initializer_list<int> keys;
    std::function<void(Settings&)> expect;
    bool saysNextStart;
  };
  const Case cases[] = {
      {"music down", {SDLK_LEFT}, [](Settings& s) { s.extra.musicvolume = 90; }, false},
      {"music stays at most 100", {SDLK_RIGHT}, [](Settings&) {}, false},
      {"music down to off", {SDLK_LEFT, SDLK_LEFT, SDLK_LEFT, SDLK_LEFT, SDLK_LEFT, SDLK_LEFT, SDLK_LEFT, SDLK_LEFT,
                             SDLK_LEFT, SDLK_LEFT, SDLK_LEFT},
       [](Settings& s) { s.extra.musicvolume = 0; }, false},
      {"effects", {SDLK_DOWN, SDLK_LEFT, SDLK_LEFT}, [](Settings& s) { s.extra.soundvolume = 80; }, false},
      // No window here: full screen can't switch now, so it is kept for the next start.
      {"full screen", {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, [](Settings& s) { s.fullscreen = false; }, true},
      {"vsync", {SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_RIGHT}, [](Settings& s) { s.vsync = false; }, true},
      {"frame limit up", {SDLK_UP, SDLK_UP, SDLK_UP, SDLK_UP, SDLK_UP, SDLK_RIGHT},
       [](Settings& s) { s.extra.maxfps = 75; }, false},
      {"frame limit round to none", {SDLK_UP, SDLK_UP, SDLK_UP, SDLK_UP, SDLK_UP, SDLK_LEFT, SDLK_LEFT, SDLK_LEFT},
       [](Settings& s) { s.extra.maxfps = 0; }, false},
      {"detail", {SDLK_UP, SDLK_UP, SDLK_UP, SDLK_UP, SDLK_RIGHT}, [](Settings& s) { s.highdetails = false; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Keys(c.keys);
    Settings expected;
    c.expect(expected);
    EXPECT_EQ(expected.extra.musicvolume, settings.extra.musicvolume);
    EXPECT_EQ(expected.extra.soundvolume, settings.extra.soundvolume);
    EXPECT_EQ(expected.extra.maxfps, settings.extra.maxfps);
    EXPECT_EQ(expected.fullscreen, settings.fullscreen);
    EXPECT_EQ(expected.vsync, settings.vsync);
    EXPECT_EQ(expected.highdetails, settings.highdetails);
    EXPECT_EQ(c.saysNextStart, optionsPage.message == "This applies at the next start") << optionsPage.message;
  }
}

TEST_F(OptionsPage, ScreenSizesAndLanguagesCycle) {
  Keys({SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_RIGHT});
  // Without SDL's list the common sizes stand in, from 640 x 480 up.
  EXPECT_EQ(800, settings.screenx);
  EXPECT_EQ(600, settings.screeny);
  Keys({SDLK_LEFT, SDLK_LEFT});   // past the smallest to the largest
  EXPECT_EQ(1920, settings.screenx);
  EXPECT_EQ("This applies at the next start", optionsPage.message);
  EXPECT_EQ("Screen size: 1920 x 1080", Row(3));   // the chosen row is marked "> "
}

TEST_F(OptionsPage, OwnKeysAreTakenRefusedAndRestored) {
  Keys({SDLK_UP, SDLK_RETURN});   // the last row: player 2's controls
  EXPECT_EQ(OPTIONS_PLAYER2, optionsPage.section);
  Keys({SDLK_RETURN});            // up: the next key is the new one
  EXPECT_EQ(ACTION_UP, optionsPage.waitingAction);
  EXPECT_EQ("Press the new key for Up (Esc cancels)", optionsPage.message);
  Keys({SDLK_i});
  EXPECT_EQ(SDLK_i, settings.extra.keys[1][ACTION_UP]);
  EXPECT_EQ("Up: i", Row(0));

  // Player 1's attack key is refused for player 2's jump, with the reason.
  Keys({SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_p});
  EXPECT_EQ(0, settings.extra.keys[1][ACTION_JUMP]);
  EXPECT_EQ("p already serves Attack of player 1", optionsPage.message);
  EXPECT_EQ(-1, optionsPage.waitingAction);
  Keys({SDLK_RETURN, SDLK_SPACE});
  EXPECT_EQ("space is kept for the game's own use", optionsPage.message);
  Keys({SDLK_RETURN, SDLK_ESCAPE});   // Esc while waiting cancels, and stays on the page
  EXPECT_EQ(MENU_PAGE_OPTIONS, menuPage);
  EXPECT_EQ(0, settings.extra.keys[1][ACTION_JUMP]);

  // Backspace gives the row its usual keys back; F10 gives every row them back
  // (F9, the online page's key on the main page, does nothing here).
  Keys({SDLK_RETURN, SDLK_h});
  EXPECT_EQ(SDLK_h, settings.extra.keys[1][ACTION_JUMP]);
  Keys({SDLK_BACKSPACE});
  EXPECT_EQ(0, settings.extra.keys[1][ACTION_JUMP]);
  settings.extra.joybuttons[0][JOY_ROLE_PAUSE] = 3;
  Keys({SDLK_F9});
  EXPECT_EQ(3, settings.extra.joybuttons[0][JOY_ROLE_PAUSE]);
  Keys({SDLK_F10});
  EXPECT_EQ(0, settings.extra.keys[1][ACTION_UP]);
  EXPECT_EQ(9, settings.extra.joybuttons[0][JOY_ROLE_PAUSE]);
  EXPECT_EQ("Up: usual (w)", Row(0).substr(0, 13));

  // Esc goes back to the general rows, on the row it came from, then to the main page.
  Keys({SDLK_ESCAPE});
  EXPECT_EQ(OPTIONS_GENERAL, optionsPage.section);
  EXPECT_EQ(OptionsRowCount(OPTIONS_GENERAL) - 1, optionsPage.row);
  Keys({SDLK_ESCAPE});
  EXPECT_EQ(MENU_PAGE_MAIN, menuPage);
}

TEST_F(OptionsPage, PadButtonsAndJoystickRows) {
  Keys({SDLK_UP, SDLK_UP, SDLK_RETURN});   // player 1
  for (int i = 0; i < 8; ++i) OptionsPageKey(SDLK_DOWN);   // the first button row
  Keys({SDLK_RIGHT, SDLK_RIGHT});
  EXPECT_EQ(2, settings.extra.joybuttons[0][JOY_ROLE_ATTACK]);
  Keys({SDLK_LEFT, SDLK_LEFT, SDLK_LEFT});
  EXPECT_EQ(JOY_BUTTON_LIMIT - 1, settings.extra.joybuttons[0][JOY_ROLE_ATTACK]);
  Keys({SDLK_UP, SDLK_RIGHT});   // the joystick row: with none open, none it stays
  EXPECT_EQ(0, settings.extra.joy[0]);
  EXPECT_EQ("Joystick: none", Row(7));
}

// A player's rows name keys in the page's language and number pad buttons
// from 0, as the settings file does; the buttons sit two to a line.
TEST_F(OptionsPage, PlayerRowsNameKeysInThePageLanguageAndButtonsFromZero) {
  settings.extra.keys[0][PLAYER_ACTION_COUNT - 1] = SDLK_SPACE;   // potion on Space
  struct Case {
    const char* language;
    const char* up;
    const char* jump;
    const char* potion;
    const char* attackButton;
  } cases[] = {
      {"English", "Up: usual (keypad 8, up, 0)", "Jump: usual (keypad 0, ,)", "Potion: space", "Pad attack button: 0"},
      {"Cestina", "Nahoru: v\xfd" "choz\xed (num. 8, \x9aipka nahoru, 0)", "Skok: v\xfd" "choz\xed (num. 0, \xe8\xe1rka)",
       "Lektvar: mezern\xedk", "Tla\xe8\xedtko \xfatoku: 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    optionsPage = OptionsPageState{};
    std::snprintf(settings.language, sizeof settings.language, "%s", c.language);
    optionsPage.section = OPTIONS_PLAYER1;
    optionsPage.row = OptionsRowCount(OPTIONS_PLAYER1) - 1;   // no row's text carries the mark
    EXPECT_EQ(c.up, Row(0));
    EXPECT_EQ(c.jump, Row(5));
    EXPECT_EQ(c.potion, Row(6));
    EXPECT_EQ(c.attackButton, Row(8));
    const OverlayList& rows = Build();
    const OverlayItem& attack = rows.items[2 + 8];
    const OverlayItem& jump = rows.items[2 + 9];
    const OverlayItem& potion = rows.items[2 + 10];
    EXPECT_EQ(attack.y0, jump.y0) << "attack and jump buttons on one line";
    EXPECT_GT(jump.x0, attack.x0 + 12 * std::strlen(attack.text)) << "the second column clear of the first";
    EXPECT_EQ(potion.x0, attack.x0);
    EXPECT_GE(rows.items[rows.count - 1].y0, 140.0f) << "the last line above the still life's bottles";
  }
  std::snprintf(settings.language, sizeof settings.language, "English");
}

TEST_F(OptionsPage, TextsInBothLanguages) {
  const OverlayList& english = Build();
  ASSERT_EQ(2 + OptionsRowCount(OPTIONS_GENERAL), english.count);
  EXPECT_STREQ("Options", english.items[0].text);
  EXPECT_STREQ("Up/Down choose, Left/Right change, Esc back", english.items[1].text);
  EXPECT_STREQ("> Music volume: 100 %", english.items[2].text);
  EXPECT_STREQ("Effects volume: 100 %", english.items[3].text);
  EXPECT_STREQ("F8  Options", OptionsMenuItem());

  // The page keeps the language the game started in; Czech comes in the font's Windows-1250 bytes.
  optionsPage = OptionsPageState{};
  std::snprintf(settings.language, sizeof settings.language, "Cestina");
  const OverlayList& czech = Build();
  EXPECT_STREQ("Nastaven\xed", czech.items[0].text);
  EXPECT_STREQ("> Hlasitost hudby: 100 %", czech.items[2].text);
  EXPECT_STREQ("Hlasitost zvuk\xf9: 100 %", czech.items[3].text);
  EXPECT_STREQ("F8  Nastaven\xed", OptionsMenuItem());
  std::snprintf(settings.language, sizeof settings.language, "English");
  EXPECT_STREQ("Nastaven\xed", Build().items[0].text);
}

}  // namespace
