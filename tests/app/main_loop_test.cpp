/*
 * Feeds hand-built SDL events straight to DispatchEvent, without a window or SDL's queue, and
 * reads the outcome from the globals it changes: control slots, menu page, settings and pending
 * requests. A slot is 0 when free, 1 when freshly pressed and 2 once PromoteControls has carried
 * the press past a step. Tests therefore call PromoteControls between a press and its release
 * wherever they expect the release to show at once.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/step_effects.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "app/main_loop.h"
#include "app/screenshot.h"
#include "flow/game_state.h"
#include "settings/settings.h"
#include "sim/step.h"

namespace {

// The state field is derived from the type, so a key-down carries SDL_PRESSED and a key-up
// SDL_RELEASED, as in SDL's own events.
SDL_Event Key(Uint8 type, SDLKey key, SDLMod mod = KMOD_NONE) {
  SDL_Event event{};
  event.type = type;
  event.key.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = key;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event Axis(int which, int axis, int value) {
  SDL_Event event{};
  event.type = SDL_JOYAXISMOTION;
  event.jaxis.type = SDL_JOYAXISMOTION;
  event.jaxis.which = static_cast<Uint8>(which);
  event.jaxis.axis = static_cast<Uint8>(axis);
  event.jaxis.value = static_cast<Sint16>(value);
  return event;
}

SDL_Event Button(int which, int button, Uint8 type = SDL_JOYBUTTONDOWN) {
  SDL_Event event{};
  event.type = type;
  event.jbutton.type = type;
  event.jbutton.which = static_cast<Uint8>(which);
  event.jbutton.button = static_cast<Uint8>(button);
  event.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  return event;
}

class DispatchTest : public ::testing::Test {
 protected:
  // All of this is global state that outlives a test, so each test starts again in play, unpaused,
  // on the main page, with one player and no joystick assigned.
  void SetUp() override {
    SDL_InitSubSystem(SDL_INIT_TIMER);
    ResetControls();
    gameState = GAME_PLAY;
    gameStateTime = 4.0f;
    menuPage = MENU_PAGE_MAIN;
    paused = false;
    quitRequested = false;
    showFps = false;
    settings.assignjoy = 0;
    settings.numplayers = 1;
  }
  // Counts fresh (1) and held (2) slots alike, over both players.
  static int PressedSlots() {
    int count = 0;
    for (int slot = 0; slot < CONTROL_SLOT_COUNT; ++slot) count += controlState[slot] != 0;
    return count;
  }
};

TEST_F(DispatchTest, KeysInPlayDriveTheSlots) {
  DispatchEvent(Key(SDL_KEYDOWN, SDLK_KP6));
  EXPECT_EQ(controlState[CONTROL_RIGHT], 1);
  // Takes the slot from 1 to 2. Without it the release would wait for the next step, and the slot
  // would still read 1 below.
  PromoteControls();   // a step saw it
  DispatchEvent(Key(SDL_KEYUP, SDLK_KP6));
  EXPECT_EQ(controlState[CONTROL_RIGHT], 0);
}

TEST_F(DispatchTest, MenuKeyPressesNeverReachTheSlotsButReleasesDo) {
  gameState = GAME_MENU;
  DispatchEvent(Key(SDL_KEYDOWN, SDLK_x));
  EXPECT_EQ(PressedSlots(), 0);
  DispatchEvent(Key(SDL_KEYDOWN, SDLK_F2));
  EXPECT_EQ(settings.numplayers, 2);

  // Set by hand to 2, as if a step had already seen x pressed for the second player. If menus
  // swallowed the release too, the slot would stay held when play resumed.
  controlState[CONTROLS_PER_PLAYER + CONTROL_DOWN] = 2;   // held from before the menu
  DispatchEvent(Key(SDL_KEYUP, SDLK_x));
  EXPECT_EQ(controlState[CONTROLS_PER_PLAYER + CONTROL_DOWN], 0);
}

TEST_F(DispatchTest, SpaceAndEscapeInPlayActAsTheNextStepBegins) {
  headlessGame = true;   // no GL for the fade the empty stage starts
  DispatchEvent(Key(SDL_KEYDOWN, SDLK_ESCAPE));
  DispatchEvent(Key(SDL_KEYDOWN, SDLK_SPACE));
  // Between two steps nothing of play changes: the keys are the next step's input.
  EXPECT_FALSE(quitRequested);
  EXPECT_FALSE(paused);
  // One step takes both keys: Escape raises the quit prompt and Space pauses, and the emptied list
  // keeps them from acting again in the following step.
  ASSERT_TRUE(RunStep());
  EXPECT_TRUE(quitRequested);
  EXPECT_TRUE(paused);
  EXPECT_EQ(pendingPlayKeys.count, 0);
  headlessGame = false;
}

TEST_F(DispatchTest, F4AloneDoesNotQuit) {
  DispatchEvent(Key(SDL_KEYDOWN, SDLK_F4));   // in play: reaches SetControl, which ignores it
  EXPECT_EQ(PressedSlots(), 0);
  gameState = GAME_MENU;
  DispatchEvent(Key(SDL_KEYDOWN, SDLK_F4));   // on the main page: cycles the joystick
  EXPECT_EQ(settings.assignjoy, 1);
}

TEST_F(DispatchTest, F11TogglesTheFrameRateInEveryState) {
  for (int state : {GAME_MENU, GAME_PLAY, GAME_STAGE_FADE_IN}) {
    gameState = state;
    DispatchEvent(Key(SDL_KEYDOWN, SDLK_F11));
    EXPECT_TRUE(showFps);
    // The second press puts showFps back to false, so each state starts from the same value.
    DispatchEvent(Key(SDL_KEYDOWN, SDLK_F11));
    EXPECT_FALSE(showFps);
  }
}

TEST_F(DispatchTest, F12AsksForOneScreenshotPerPressInEveryState) {
  screenshotsPending = 0;
  for (int state : {GAME_MENU, GAME_PLAY, GAME_STAGE_FADE_OUT}) {
    gameState = state;
    DispatchEvent(Key(SDL_KEYDOWN, SDLK_F12));
  }
  // Requests add up rather than merge: three presses, one in each state, leave three pending. The
  // dispatcher only counts them.
  EXPECT_EQ(screenshotsPending, 3);
  EXPECT_EQ(PressedSlots(), 0);
  EXPECT_EQ(menuPage, MENU_PAGE_MAIN);
  screenshotsPending = 0;
}

TEST_F(DispatchTest, AltF4AndCloseRequestExitWithZero) {
  gameState = GAME_MENU;
  // EXPECT_EXIT runs the statement in a child process, so the exit ends only the child and this
  // test goes on.
  EXPECT_EXIT(DispatchEvent(Key(SDL_KEYDOWN, SDLK_F4, KMOD_LALT)), ::testing::ExitedWithCode(0), "");
  gameState = GAME_PLAY;
  // Right Alt counts as well as left, and a further modifier such as Shift does not hide it.
  EXPECT_EXIT(DispatchEvent(Key(SDL_KEYDOWN, SDLK_F4, static_cast<SDLMod>(KMOD_RALT | KMOD_LSHIFT))),
              ::testing::ExitedWithCode(0), "");
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_EXIT(DispatchEvent(quit), ::testing::ExitedWithCode(0), "");
}

TEST_F(DispatchTest, JoystickAxesByDeadZoneAndAssignment) {
  struct Case {
    int assignjoy, which, axis, value;
    int slot;   // the one slot pressed afterwards, or -1 for none
  };
  const int P2 = CONTROLS_PER_PLAYER;
  // The dead zone ends at 7500 on both sides: 7500 and -7500 press, 7499 and -7499 do not. Axis 0
  // is left and right, axis 1 is up and down with positive meaning down, and axis 2 drives
  // nothing. An assignjoy of 0 or 5 matches neither player.
  const Case cases[] = {
      {1, 0, 0, 7500, CONTROL_RIGHT},  {1, 0, 0, 32767, CONTROL_RIGHT}, {1, 0, 0, 7499, -1},
      {1, 0, 0, -7499, -1},           {1, 0, 0, -7500, CONTROL_LEFT},  {1, 0, 0, -32768, CONTROL_LEFT},
      {1, 0, 1, 7500, CONTROL_DOWN},   {1, 0, 1, -7500, CONTROL_UP},    {1, 0, 2, 7500, -1},
      {2, 0, 0, 7500, P2 + CONTROL_RIGHT}, {2, 0, 0, -7500, P2 + CONTROL_LEFT},
      {2, 0, 1, 7500, P2 + CONTROL_DOWN},  {2, 0, 1, -7500, P2 + CONTROL_UP},
      {0, 0, 0, 7500, -1},            {0, 0, 1, -7500, -1},
      {1, 1, 0, 7500, -1},            {2, 1, 1, -7500, -1},   // a second joystick never counts
      {5, 0, 0, 7500, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "assignjoy " << c.assignjoy << " which " << c.which << " axis " << c.axis
                                    << " value " << c.value);
    ResetControls();
    settings.assignjoy = c.assignjoy;
    DispatchEvent(Axis(c.which, c.axis, c.value));
    // The count together with the slot check below shows that the expected slot is pressed and no
    // other.
    EXPECT_EQ(PressedSlots(), c.slot < 0 ? 0 : 1);
    if (c.slot >= 0) {
      EXPECT_EQ(controlState[c.slot], 1);
    }
  }
}

TEST_F(DispatchTest, JoystickCentreReleasesBothDirectionsAndASwingKeepsTheFirst) {
  settings.assignjoy = 1;
  DispatchEvent(Axis(0, 0, 20000));
  DispatchEvent(Axis(0, 0, -20000));   // straight across: right stays held
  EXPECT_EQ(controlState[CONTROL_RIGHT], 1);
  EXPECT_EQ(controlState[CONTROL_LEFT], 1);
  DispatchEvent(Axis(0, 0, 7499));
  // Neither press has reached a step yet: the next step sees both, then they are released.
  EXPECT_EQ(controlState[CONTROL_RIGHT], 1);
  // The releases were held back while both slots read 1, so this call takes them to 0 instead of
  // 2.
  PromoteControls();
  EXPECT_EQ(controlState[CONTROL_RIGHT], 0);
  EXPECT_EQ(controlState[CONTROL_LEFT], 0);

  DispatchEvent(Axis(0, 1, 9000));
  DispatchEvent(Axis(0, 0, 0));   // the other axis' centre leaves down alone
  EXPECT_EQ(controlState[CONTROL_DOWN], 1);
  // Down becomes 2 here, so the -100 that follows, well inside the dead zone, clears it
  // immediately.
  PromoteControls();
  DispatchEvent(Axis(0, 1, -100));
  EXPECT_EQ(controlState[CONTROL_DOWN], 0);
}

TEST_F(DispatchTest, JoystickButtonsPressAgainEvenWhileHeld) {
  struct Case {
    int assignjoy, button;
    int slot;
  };
  const int P2 = CONTROLS_PER_PLAYER;
  const Case cases[] = {
      {1, 0, CONTROL_ATTACK},      {1, 1, CONTROL_JUMP},      {1, 2, CONTROL_POTION},
      {2, 0, P2 + CONTROL_ATTACK}, {2, 1, P2 + CONTROL_JUMP}, {2, 2, P2 + CONTROL_POTION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "assignjoy " << c.assignjoy << " button " << c.button);
    ResetControls();
    settings.assignjoy = c.assignjoy;
    DispatchEvent(Button(0, c.button));
    EXPECT_EQ(controlState[c.slot], 1);
    // Kept to show that the second press moves this time into previousPressTicks instead of losing
    // it.
    int32_t firstPress = pressTicks[c.slot];
    PromoteControls();
    DispatchEvent(Button(0, c.button, SDL_JOYBUTTONUP));   // releases are ignored
    EXPECT_EQ(controlState[c.slot], 2);
    // With no release noticed in between, the slot goes from held (2) back to fresh (1), so the
    // next step sees a new press.
    DispatchEvent(Button(0, c.button));
    EXPECT_EQ(controlState[c.slot], 1);
    EXPECT_EQ(previousPressTicks[c.slot], firstPress);
    EXPECT_EQ(PressedSlots(), 1);
  }
  ResetControls();
  settings.assignjoy = 1;
  // Three presses that must reach no slot: a button without a role, a joystick that is not
  // assigned, and a valid button while assignjoy is 0.
  DispatchEvent(Button(0, 3));
  DispatchEvent(Button(1, 0));
  settings.assignjoy = 0;
  DispatchEvent(Button(0, 0));
  EXPECT_EQ(PressedSlots(), 0);
}

TEST_F(DispatchTest, ReleasedButtonStateInAButtonDownIsIgnored) {
  settings.assignjoy = 1;
  SDL_Event event = Button(0, 0);
  // The type still says button down, but the state field contradicts it, and that is enough to
  // drop the event.
  event.jbutton.state = SDL_RELEASED;
  DispatchEvent(event);
  EXPECT_EQ(PressedSlots(), 0);
}

}  // namespace
