// Joystick events as SDL delivers them: pushed into SDL's own event queue,
// taken out with SDL_PollEvent and dispatched by the main loop's dispatcher.
// (No virtual input device here, so SDL has no joystick of its own to open.)
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/controls.h"
#include "app/joysticks.h"
#include "sim/step_input.h"
#include "app/main_loop.h"
#include "flow/game_state.h"
#include "flow/options_page.h"
#include "settings/settings.h"
#include "tests/assets/gl_window.h"

namespace {

constexpr int P2 = CONTROLS_PER_PLAYER;

class JoystickEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL 1.2 keeps its event queue with the video: the tests' one window brings both.
    if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY";
    ASSERT_TRUE(OpenGlWindow(TEST_WINDOW_SIZE, TEST_WINDOW_SIZE, SDL_INIT_JOYSTICK | SDL_INIT_TIMER));
    settings = Settings{};
    ResetControls();
    gameState = GAME_PLAY;
    gameStateTime = 4.0f;
    paused = false;
    quitRequested = false;
    menuPage = MENU_PAGE_MAIN;
    menuPageFade = 1.0f;
    optionsPage = OptionsPageState{};
    SDL_Event stale;
    while (SDL_PollEvent(&stale)) {
    }
  }
  void TearDown() override { settings = Settings{}; }

  // Through SDL's queue and the game's dispatcher, as the main loop does.
  static void Deliver(SDL_Event event) {
    ASSERT_EQ(0, SDL_PushEvent(&event)) << SDL_GetError();
    SDL_Event taken;
    int count = 0;
    while (SDL_PollEvent(&taken)) {
      // The window's own events (exposure, focus, pointer) are not this test's.
      if (taken.type != SDL_JOYAXISMOTION && taken.type != SDL_JOYHATMOTION && taken.type != SDL_JOYBUTTONDOWN)
        continue;
      DispatchEvent(taken);
      ++count;
    }
    ASSERT_EQ(1, count);
  }
  static void Hat(int which, Uint8 value) {
    SDL_Event event{};
    event.type = SDL_JOYHATMOTION;
    event.jhat.type = SDL_JOYHATMOTION;
    event.jhat.which = static_cast<Uint8>(which);
    event.jhat.hat = 0;
    event.jhat.value = value;
    Deliver(event);
  }
  static void Axis(int which, int axis, int value) {
    SDL_Event event{};
    event.type = SDL_JOYAXISMOTION;
    event.jaxis.type = SDL_JOYAXISMOTION;
    event.jaxis.which = static_cast<Uint8>(which);
    event.jaxis.axis = static_cast<Uint8>(axis);
    event.jaxis.value = static_cast<Sint16>(value);
    Deliver(event);
  }
  static void Button(int which, int button) {
    SDL_Event event{};
    event.type = SDL_JOYBUTTONDOWN;
    event.jbutton.type = SDL_JOYBUTTONDOWN;
    event.jbutton.which = static_cast<Uint8>(which);
    event.jbutton.button = static_cast<Uint8>(button);
    event.jbutton.state = SDL_PRESSED;
    Deliver(event);
  }
};

TEST_F(JoystickEvents, EachPlayerHasTheJoystickHeChose) {
  settings.extra.joy[0] = 2;   // player 1: SDL's second joystick
  settings.extra.joy[1] = 1;   // player 2: the first
  struct Case {
    int which;
    int player;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{2, -1}}) EXPECT_EQ(c.player, JoystickPlayer(c.which));
  Axis(1, 0, 20000);
  EXPECT_EQ(1, controlState[CONTROL_RIGHT]);
  Axis(0, 1, -20000);
  EXPECT_EQ(1, controlState[P2 + CONTROL_UP]);
  Axis(2, 0, 20000);   // a third joystick drives nobody
  EXPECT_EQ(0, controlState[P2 + CONTROL_RIGHT]);
  // assignjoy is the fallback of a file that names no joystick for a player.
  settings.extra.joy[0] = 0;
  settings.extra.joy[1] = 0;
  settings.assignjoy = 2;
  EXPECT_EQ(1, JoystickPlayer(0));
  EXPECT_EQ(-1, JoystickPlayer(1));
  settings.extra.joy[0] = 1;   // joystick 1 chosen for player 1 outright: assignjoy gives way
  EXPECT_EQ(0, JoystickPlayer(0));
}

// A step runs between the hat's moves, as play would: a direction let go
// before any step saw it would still reach that step.
TEST_F(JoystickEvents, HatFollowsItsWholeState) {
  settings.assignjoy = 1;
  Hat(0, SDL_HAT_RIGHTUP);
  EXPECT_EQ(1, controlState[CONTROL_RIGHT]);
  EXPECT_EQ(1, controlState[CONTROL_UP]);
  PromoteControls();
  Hat(0, SDL_HAT_RIGHT);   // up let go, right still held
  EXPECT_EQ(0, controlState[CONTROL_UP]);
  EXPECT_EQ(2, controlState[CONTROL_RIGHT]);
  Hat(0, SDL_HAT_LEFTDOWN);
  EXPECT_EQ(0, controlState[CONTROL_RIGHT]);
  EXPECT_EQ(1, controlState[CONTROL_LEFT]);
  EXPECT_EQ(1, controlState[CONTROL_DOWN]);
  PromoteControls();
  Hat(0, SDL_HAT_CENTERED);
  for (int slot = 0; slot < CONTROL_SLOT_COUNT; ++slot) EXPECT_EQ(0, controlState[slot]) << slot;
}

TEST_F(JoystickEvents, ButtonsThePlayerChose) {
  settings.extra.joy[1] = 1;
  settings.extra.joybuttons[1][JOY_ROLE_ATTACK] = 4;
  settings.extra.joybuttons[1][JOY_ROLE_JUMP] = 0;
  settings.extra.joybuttons[1][JOY_ROLE_POTION] = 7;
  settings.extra.joybuttons[1][JOY_ROLE_PAUSE] = 11;
  Button(0, 4);
  EXPECT_EQ(1, controlState[P2 + CONTROL_ATTACK]);
  Button(0, 0);
  EXPECT_EQ(1, controlState[P2 + CONTROL_JUMP]);
  Button(0, 7);
  EXPECT_EQ(1, controlState[P2 + CONTROL_POTION]);
  Button(0, 2);   // no role: nothing
  int pressed = 0;
  for (int slot = 0; slot < CONTROL_SLOT_COUNT; ++slot) pressed += controlState[slot] != 0;
  EXPECT_EQ(3, pressed);
  // The pause button is Space for the next step, as the key is.
  pendingPlayKeys.count = 0;
  Button(0, 11);
  ASSERT_EQ(1, pendingPlayKeys.count);
  EXPECT_EQ(SDLK_SPACE, pendingPlayKeys.keys[0]);
  pendingPlayKeys.count = 0;
}

TEST_F(JoystickEvents, MenusFromThePad) {
  settings.assignjoy = 1;
  gameState = GAME_MENU;
  Button(0, settings.extra.joybuttons[0][JOY_ROLE_JUMP]);   // back on the main page never quits
  EXPECT_EQ(GAME_MENU, gameState);
  Button(0, settings.extra.joybuttons[0][JOY_ROLE_PAUSE]);   // start: the start page
  EXPECT_EQ(MENU_PAGE_START, menuPage);
  Button(0, settings.extra.joybuttons[0][JOY_ROLE_PAUSE]);   // start again: the game
  EXPECT_EQ(GAME_MENU_FADE_OUT, gameState);

  gameState = GAME_MENU;
  menuPage = MENU_PAGE_OPTIONS;
  Hat(0, SDL_HAT_DOWN);   // down through the options, one row a push
  Hat(0, SDL_HAT_DOWN);
  EXPECT_EQ(1, optionsPage.row);
  Hat(0, SDL_HAT_CENTERED);
  Axis(0, 1, 30000);
  EXPECT_EQ(2, optionsPage.row);
  Axis(0, 1, 0);
  Axis(0, 1, -30000);
  EXPECT_EQ(1, optionsPage.row);
  Axis(0, 1, 0);
  Hat(0, SDL_HAT_LEFT);   // effects volume down a step
  EXPECT_EQ(90, settings.extra.soundvolume);
  Button(0, settings.extra.joybuttons[0][JOY_ROLE_JUMP]);   // back to the main page
  EXPECT_EQ(MENU_PAGE_MAIN, menuPage);
}

}  // namespace
