/*
 * Checks how key events turn into the control slots a step reads, and how the menu and play keys
 * move the game between states and pages. The first fixture feeds SetControlAt with made-up tick
 * values and calls PromoteControls where a step would have run, so no event loop or clock is
 * involved. The second calls HandleMenuKey directly and reads the outcome back from globals.
 * Because these globals outlive a test, each fixture's SetUp puts known values in them, and the
 * loops over Case rows reset them again before each row.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/controls.h"
#include "flow/menu_keys.h"
#include "flow/game_state.h"
#include "settings/settings.h"

namespace {

class ControlsTest : public ::testing::Test {
 protected:
  // The slots are globals, so a key one test leaves down would read as pressed in the next.
  void SetUp() override { ResetControls(); }
};

TEST_F(ControlsTest, EveryKeyDrivesItsSlot) {
  struct Case {
    SDLKey key;
    int slot;
  };
  // The second player's slots are the first player's shifted by this count: SDLK_KP2 drives slot 0
  // and SDLK_x the same control at P2 + 0.
  const int P2 = CONTROLS_PER_PLAYER;
  const Case cases[] = {
      {SDLK_KP2, 0},  {SDLK_DOWN, 0},      {SDLK_SEMICOLON, 0},   {SDLK_KP3, 1},    {SDLK_QUOTE, 1},
      {SDLK_KP6, 2},  {SDLK_RIGHT, 2},     {SDLK_LEFTBRACKET, 2}, {SDLK_KP9, 3},    {SDLK_MINUS, 3},
      {SDLK_KP8, 4},  {SDLK_UP, 4},        {SDLK_0, 4},           {SDLK_KP7, 5},    {SDLK_9, 5},
      {SDLK_KP4, 6},  {SDLK_LEFT, 6},      {SDLK_o, 6},           {SDLK_KP1, 7},    {SDLK_l, 7},
      {SDLK_KP5, 8},  {SDLK_p, 8},         {SDLK_PERIOD, 8},      {SDLK_KP0, 9},    {SDLK_COMMA, 9},
      {SDLK_RETURN, 10}, {SDLK_KP_ENTER, 10},
      {SDLK_x, P2 + 0}, {SDLK_c, P2 + 1},  {SDLK_d, P2 + 2},      {SDLK_e, P2 + 3}, {SDLK_w, P2 + 4},
      {SDLK_q, P2 + 5}, {SDLK_a, P2 + 6},  {SDLK_z, P2 + 7},      {SDLK_s, P2 + 8}, {SDLK_LSHIFT, P2 + 8},
      {SDLK_TAB, P2 + 9}, {SDLK_LCTRL, P2 + 10},
      // Keys that drive nothing.
      {SDLK_SPACE, -1}, {SDLK_ESCAPE, -1}, {SDLK_F4, -1}, {SDLK_RSHIFT, -1}, {SDLK_RCTRL, -1},
      {SDLK_QUOTEDBL, -1}, {SDLK_1, -1}, {SDLK_b, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    EXPECT_EQ(ControlSlotForKey(c.key), c.slot);
    // Without this the previous row's slot would still be set: after SDLK_DOWN, slot 0 would be 1
    // when the SDLK_KP3 row expects only slot 1.
    ResetControls();
    SetControlAt(c.key, true, 500);
    // A key that drives nothing has c.slot -1, which equals no index, so the loop then demands the
    // reset values in every slot: state 0 and press time -20000.
    for (int slot = 0; slot < CONTROL_SLOT_COUNT; ++slot) {
      EXPECT_EQ(controlState[slot], slot == c.slot ? 1 : 0) << "slot " << slot;
      EXPECT_EQ(pressTicks[slot], slot == c.slot ? 500 : -20000) << "slot " << slot;
    }
  }
}

// A slot keeps no count of the keys holding it. SDLK_KP2 and SDLK_DOWN share one, and letting go
// of either clears it even though the other is still down.
TEST_F(ControlsTest, ReleasingOneOfTwoHeldKeysReleasesTheSlot) {
  SetControlAt(SDLK_KP2, true, 100);
  SetControlAt(SDLK_DOWN, true, 150);   // the slot is already pressed: adds nothing
  EXPECT_EQ(controlState[CONTROL_DOWN], 1);
  EXPECT_EQ(pressTicks[CONTROL_DOWN], 100);
  EXPECT_EQ(previousPressTicks[CONTROL_DOWN], -20000);
  // Needed before the release: a press no step has seen yet stays at 1 when its key goes up, as
  // the next test shows, so the 0 below would not come at once.
  PromoteControls();   // a step saw the press
  SetControlAt(SDLK_DOWN, false, 200);
  EXPECT_EQ(controlState[CONTROL_DOWN], 0);
}

// A tap shorter than a step: the next step still sees the press, the one after it the release.
TEST_F(ControlsTest, PressAndReleaseBeforeAStepReachThatStepThenRelease) {
  SetControlAt(SDLK_KP6, true, 1000);
  SetControlAt(SDLK_KP6, false, 1010);
  EXPECT_EQ(controlState[CONTROL_RIGHT], 1);
  PromoteControls();
  // The promotion carries out the release that was held back, so the state goes from 1 to 0 and
  // never to 2. The press times stay, since a later press needs them to measure a double tap.
  EXPECT_EQ(controlState[CONTROL_RIGHT], 0);
  EXPECT_EQ(pressTicks[CONTROL_RIGHT], 1000);
  EXPECT_EQ(previousPressTicks[CONTROL_RIGHT], -20000);
  PromoteControls();
  EXPECT_EQ(controlState[CONTROL_RIGHT], 0);

  // Two taps before one step: one press for play, timed as a double tap.
  SetControlAt(SDLK_KP6, true, 2000);
  SetControlAt(SDLK_KP6, false, 2005);
  // The release at 2005 makes this a new press, although the state never left 1: 2000 moves to the
  // previous time and 2010 becomes the latest. Without that release it would count as a repeat and
  // change neither time.
  SetControlAt(SDLK_KP6, true, 2010);
  EXPECT_EQ(controlState[CONTROL_RIGHT], 1);
  EXPECT_EQ(pressTicks[CONTROL_RIGHT], 2010);
  EXPECT_EQ(previousPressTicks[CONTROL_RIGHT], 2000);
  PromoteControls();
  EXPECT_EQ(controlState[CONTROL_RIGHT], 2);   // the second press is still held
}

TEST_F(ControlsTest, DoubleTapKeepsBothPressTimes) {
  SetControlAt(SDLK_KP6, true, 1000);
  PromoteControls();
  SetControlAt(SDLK_KP6, false, 1100);
  PromoteControls();
  SetControlAt(SDLK_KP6, true, 1300);
  EXPECT_EQ(controlState[CONTROL_RIGHT], 1);
  // The release at 1100 touches neither time, so the gap runs from press to press: 1300 - 1000 =
  // 300 ticks.
  EXPECT_EQ(pressTicks[CONTROL_RIGHT] - previousPressTicks[CONTROL_RIGHT], 300);
}

TEST_F(ControlsTest, PromotionTurnsFreshPressesIntoHeldOnly) {
  SetControlAt(SDLK_KP5, true, 10);
  PromoteControls();
  EXPECT_EQ(controlState[CONTROL_ATTACK], 2);
  SetControlAt(SDLK_KP5, true, 20);   // repeat of a held key: no new press
  EXPECT_EQ(controlState[CONTROL_ATTACK], 2);
  EXPECT_EQ(pressTicks[CONTROL_ATTACK], 10);
  // Promoting a held slot again leaves it at 2, and a slot nobody pressed stays at 0.
  PromoteControls();
  EXPECT_EQ(controlState[CONTROL_ATTACK], 2);
  EXPECT_EQ(controlState[CONTROL_JUMP], 0);
}

// The menu and play keys, starting from a known state.
class MenuKeyTest : public ::testing::Test {
 protected:
  // The table loops call this again for each row, so it must set every global they check. The
  // values differ from what a key writes: a time of 2.5 or a fade of 1 shows at once whether a key
  // restarted it at 0.
  void SetUp() override {
    gameState = GAME_MENU;
    gameStateTime = 2.5f;
    menuPage = MENU_PAGE_MAIN;
    previousMenuPage = 7;   // a value no row writes
    menuPageFade = 1.0f;
    paused = false;
    quitRequested = false;
    game.flow.quitRequestTime = 1.5f;
    settings.numplayers = 1;
    settings.assignjoy = 0;
    difficulty = 1;
  }
};

// Each row presses one key on one page and lists the whole outcome, so a key that must do nothing
// there has a row too. SDLK_F2 adds a player on page 0, for example, but changes nothing on pages
// 1 and 2.
TEST_F(MenuKeyTest, EveryMenuRow) {
  struct Case {
    int page;
    SDLKey key;
    int state;       // gameState afterwards
    int newPage;     // menuPage afterwards
    bool animated;   // the page change cross-fades from the old page
    int numplayers, difficulty, assignjoy;
  };
  const int M = GAME_MENU, OUT = GAME_MENU_FADE_OUT, QUIT = GAME_QUIT_FADE_OUT;
  const Case cases[] = {
      {0, SDLK_RETURN, M, 0, false, 1, 1, 0},  {0, SDLK_SPACE, M, 0, false, 1, 1, 0},
      {0, SDLK_ESCAPE, QUIT, 0, false, 1, 1, 0}, {0, SDLK_F1, M, 1, true, 1, 1, 0},
      {0, SDLK_F2, M, 0, false, 2, 1, 0},      {0, SDLK_F3, M, 0, false, 1, 2, 0},
      {0, SDLK_F4, M, 0, false, 1, 1, 1},      {0, SDLK_F5, M, 3, true, 1, 1, 0},
      {0, SDLK_F6, M, 4, true, 1, 1, 0},       {0, SDLK_F7, M, 5, true, 1, 1, 0},
      {0, SDLK_F8, M, 6, true, 1, 1, 0},       {0, SDLK_KP5, M, 0, false, 1, 1, 0},   // F8: the options page
      {6, SDLK_ESCAPE, M, 0, true, 1, 1, 0},   {6, SDLK_F8, M, 0, true, 1, 1, 0},
      {1, SDLK_RETURN, OUT, 1, false, 1, 1, 0}, {1, SDLK_SPACE, OUT, 1, false, 1, 1, 0},
      {1, SDLK_ESCAPE, OUT, 1, false, 1, 1, 0}, {1, SDLK_F1, OUT, 1, false, 1, 1, 0},
      {1, SDLK_F2, M, 1, false, 1, 1, 0},      {1, SDLK_F3, M, 1, false, 1, 1, 0},
      {1, SDLK_F4, M, 1, false, 1, 1, 0},      {1, SDLK_F5, M, 1, false, 1, 1, 0},
      {2, SDLK_RETURN, M, 3, true, 1, 1, 0},   {2, SDLK_SPACE, M, 3, true, 1, 1, 0},
      {2, SDLK_ESCAPE, M, 3, true, 1, 1, 0},   {2, SDLK_F1, M, 2, false, 1, 1, 0},
      {2, SDLK_F2, M, 2, false, 1, 1, 0},      {2, SDLK_F4, M, 2, false, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " key " << static_cast<int>(c.key));
    SetUp();
    menuPage = c.page;
    HandleMenuKey(c.key);
    EXPECT_EQ(gameState, c.state);
    // Entering another state restarts its time at 0; a page change within the menu leaves the 2.5
    // alone.
    EXPECT_FLOAT_EQ(gameStateTime, c.state == M ? 2.5f : 0.0f);
    EXPECT_EQ(menuPage, c.newPage);
    // SDLK_F5 on page 0 stores 0 as the old page and restarts the fade at 0. A row that keeps its
    // page must leave both the 7 and the finished fade of 1.
    EXPECT_EQ(previousMenuPage, c.animated ? c.page : 7);
    EXPECT_FLOAT_EQ(menuPageFade, c.animated ? 0.0f : 1.0f);
    EXPECT_EQ(settings.numplayers, c.numplayers);
    EXPECT_EQ(difficulty, c.difficulty);
    EXPECT_EQ(settings.assignjoy, c.assignjoy);
  }
  // High scores and both information pages go back to the main page.
  for (int page : {3, 4, 5}) {
    for (SDLKey key : {SDLK_RETURN, SDLK_SPACE, SDLK_ESCAPE, SDLK_F1, SDLK_F2}) {
      SCOPED_TRACE(testing::Message() << "page " << page << " key " << static_cast<int>(key));
      SetUp();
      menuPage = page;
      HandleMenuKey(key);
      // SDLK_F1 and SDLK_F2 act on the main page, so trying them here shows that its keys do not
      // reach these pages.
      bool back = key == SDLK_RETURN || key == SDLK_SPACE || key == SDLK_ESCAPE;
      EXPECT_EQ(gameState, GAME_MENU);
      EXPECT_EQ(menuPage, back ? 0 : page);
      EXPECT_EQ(previousMenuPage, back ? page : 7);
      EXPECT_EQ(settings.numplayers, 1);
    }
  }
}

// Nothing is reset between presses, so each one builds on the last. Difficulty starts at 1 and
// wraps after 2, giving 2, 0, 1, 2; assignjoy starts at 0 and wraps the same way.
TEST_F(MenuKeyTest, OptionsCycleOnTheMainPage) {
  const int playersAfter[] = {2, 1, 2};
  for (int expected : playersAfter) {
    HandleMenuKey(SDLK_F2);
    EXPECT_EQ(settings.numplayers, expected);
  }
  settings.numplayers = 3;   // anything but 1 becomes 1
  HandleMenuKey(SDLK_F2);
  EXPECT_EQ(settings.numplayers, 1);

  const int difficultyAfter[] = {2, 0, 1, 2};
  for (int expected : difficultyAfter) {
    HandleMenuKey(SDLK_F3);
    EXPECT_EQ(difficulty, expected);
  }
  const int joystickAfter[] = {1, 2, 0, 1};
  for (int expected : joystickAfter) {
    HandleMenuKey(SDLK_F4);
    EXPECT_EQ(settings.assignjoy, expected);
  }
}

// gameStateTime decides what Space does in play. At 1.0 it only moves the time on to 4.0; from
// there each press toggles the pause.
TEST_F(MenuKeyTest, SpaceInPlayEndsTheOpeningThenPauses) {
  gameState = GAME_PLAY;
  gameStateTime = 1.0f;
  HandleMenuKey(SDLK_SPACE);
  EXPECT_FLOAT_EQ(gameStateTime, 4.0f);
  EXPECT_FALSE(paused);
  HandleMenuKey(SDLK_SPACE);
  EXPECT_TRUE(paused);
  HandleMenuKey(SDLK_SPACE);
  EXPECT_FALSE(paused);
  EXPECT_EQ(gameState, GAME_PLAY);
}

TEST_F(MenuKeyTest, EscapeInPlayAsksThenAbandons) {
  gameState = GAME_PLAY;
  HandleMenuKey(SDLK_ESCAPE);
  EXPECT_TRUE(quitRequested);
  // The request restarts its own timer, from 1.5 to 0, while the game's state and time run on
  // untouched.
  EXPECT_FLOAT_EQ(game.flow.quitRequestTime, 0.0f);
  EXPECT_EQ(gameState, GAME_PLAY);
  EXPECT_FLOAT_EQ(gameStateTime, 2.5f);
  HandleMenuKey(SDLK_ESCAPE);
  EXPECT_EQ(gameState, GAME_STAGE_FADE_OUT);
  EXPECT_FLOAT_EQ(gameStateTime, 0.0f);

  // Once the prompt has expired, the next Escape asks again.
  gameState = GAME_PLAY;
  // No step runs in this test, so it clears the flag by hand to stand for the expiry. With the
  // flag still set, Escape would abandon the game instead of asking.
  quitRequested = false;
  game.flow.quitRequestTime = 2.1f;
  HandleMenuKey(SDLK_ESCAPE);
  EXPECT_TRUE(quitRequested);
  EXPECT_EQ(gameState, GAME_PLAY);
}

// A slow start stretches the menu's fade-in: Escape then quit nothing and
// the game waited for ever. The fading-in menu takes its keys.
TEST_F(MenuKeyTest, TheMenuFadingInTakesItsKeys) {
  struct Case {
    SDLKey key;
    int state;       // after the key
    int players;
  } cases[] = {
      {SDLK_ESCAPE, GAME_QUIT_FADE_OUT, 1},
      {SDLK_F2, GAME_MENU_FADE_IN, 2},
      {SDLK_SPACE, GAME_MENU_FADE_IN, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    SetUp();
    gameState = GAME_MENU_FADE_IN;
    gameStateTime = 0.5f;
    HandleMenuKey(c.key);
    EXPECT_EQ(gameState, c.state);
    EXPECT_EQ(settings.numplayers, c.players);
    if (c.state == GAME_MENU_FADE_IN) {
      EXPECT_FLOAT_EQ(gameStateTime, 0.5f);   // the fade-in goes on
    }
  }
}

// Before the first frame (start-up still loading) Escape ends the game at
// once, with nothing to fade; other keys wait for the menu.
TEST_F(MenuKeyTest, EscapeBeforeTheMenuShowsEndsTheGame) {
  gameState = GAME_START;
  // The death test runs the call in a child process, so the exit does not end the test program and
  // gameState is still GAME_START for the loop below.
  EXPECT_EXIT(HandleMenuKey(SDLK_ESCAPE), ::testing::ExitedWithCode(0), "");
  for (SDLKey key : {SDLK_SPACE, SDLK_F1, SDLK_F2, SDLK_RETURN}) {
    HandleMenuKey(key);
    EXPECT_EQ(gameState, GAME_START) << static_cast<int>(key);
    EXPECT_EQ(settings.numplayers, 1) << static_cast<int>(key);
  }
}

// In these fades a key must neither change the state nor restart its time.
TEST_F(MenuKeyTest, OtherStatesIgnoreEveryKey) {
  for (int state : {GAME_MENU_FADE_OUT, GAME_STAGE_FADE_IN, GAME_STAGE_FADE_OUT,
                    GAME_QUIT_FADE_OUT}) {
    for (SDLKey key : {SDLK_SPACE, SDLK_ESCAPE, SDLK_F1, SDLK_F2, SDLK_RETURN}) {
      SCOPED_TRACE(testing::Message() << "state " << state << " key " << static_cast<int>(key));
      SetUp();
      gameState = state;
      HandleMenuKey(key);
      EXPECT_EQ(gameState, state);
      EXPECT_FLOAT_EQ(gameStateTime, 2.5f);
      // Space pauses and Escape asks to quit in play only, so neither flag may be set from a fade.
      EXPECT_FALSE(paused);
      EXPECT_FALSE(quitRequested);
      EXPECT_EQ(menuPage, 0);
      EXPECT_EQ(settings.numplayers, 1);
    }
  }
}

}  // namespace
