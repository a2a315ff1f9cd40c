#include "settings/player_keys.h"

#include <SDL/SDL_keysym.h>

#include <gtest/gtest.h>

namespace {

constexpr int P2 = 11;   // player 2's first control slot

TEST(PlayerKeys, OwnKeysReplaceTheUsualKeysOfTheirActionOnly) {
  ExtraSettings extra;
  extra.keys[0][ACTION_ATTACK] = SDLK_f;
  extra.keys[1][ACTION_UP] = SDLK_i;
  struct Case {
    int key;
    int slot;
  };
  const Case cases[] = {
      {SDLK_f, 8},            // player 1's own attack key
      {SDLK_KP5, -1},         // the usual attack keys are out of force
      {SDLK_p, -1},
      {SDLK_i, P2 + 4},       // player 2's own up key
      {SDLK_w, -1},           // which takes the place of w
      {SDLK_KP8, 4},          // player 1's up keeps its usual keys
      {SDLK_e, P2 + 3},       // the diagonals keep theirs
      {SDLK_KP9, 3},
      {SDLK_RETURN, 10},
      {SDLK_F1, -1},
      {0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.slot, SlotForKey(extra, c.key)) << "key " << c.key;
}

TEST(PlayerKeys, UsualLayoutWhenNothingIsChosen) {
  const ExtraSettings extra;
  EXPECT_EQ(0, SlotForKey(extra, SDLK_KP2));
  EXPECT_EQ(0, SlotForKey(extra, SDLK_SEMICOLON));
  EXPECT_EQ(P2 + 8, SlotForKey(extra, SDLK_LSHIFT));
  EXPECT_EQ(P2 + 10, SlotForKey(extra, SDLK_LCTRL));
  EXPECT_EQ("keypad 8, up, 0", UsualKeysText(0, ACTION_UP));
  EXPECT_EQ("s, left shift", UsualKeysText(1, ACTION_ATTACK));
}

TEST(PlayerKeys, AKeyServesOneActionOnly) {
  ExtraSettings extra;
  extra.keys[0][ACTION_JUMP] = SDLK_g;
  struct Case {
    int player, action, key;
    bool clashes;
    int otherPlayer, otherAction;
  };
  const Case cases[] = {
      {0, ACTION_ATTACK, SDLK_g, true, 0, ACTION_JUMP},      // an own key of another action
      {0, ACTION_JUMP, SDLK_g, false, -1, -1},               // the action's own key again
      {0, ACTION_JUMP, SDLK_KP0, false, -1, -1},             // its own usual key
      {1, ACTION_JUMP, SDLK_d, true, 1, ACTION_RIGHT},       // a usual key of the other player
      {1, ACTION_JUMP, SDLK_KP3, true, 0, -1},               // a diagonal of the usual layout
      {1, ACTION_JUMP, SDLK_h, false, -1, -1},               // a free key
      {1, ACTION_JUMP, SDLK_ESCAPE, true, -1, -1},           // the game's own keys
      {1, ACTION_JUMP, SDLK_SPACE, true, -1, -1},
      {1, ACTION_JUMP, SDLK_F12, true, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "player " << c.player << " action " << c.action << " key " << c.key);
    int otherPlayer = 7, otherAction = 7;
    EXPECT_EQ(c.clashes, KeyClashes(extra, c.player, c.action, c.key, &otherPlayer, &otherAction));
    EXPECT_EQ(c.otherPlayer, otherPlayer);
    EXPECT_EQ(c.otherAction, otherAction);
  }
  // Once the jump key moves on, the keypad 0 it replaced is free for any action.
  int otherPlayer, otherAction;
  EXPECT_FALSE(KeyClashes(extra, 1, ACTION_ATTACK, SDLK_KP0, &otherPlayer, &otherAction));
}

TEST(PlayerKeys, KeyNames) {
  EXPECT_EQ("a", KeyName(SDLK_a));
  EXPECT_EQ("keypad 5", KeyName(SDLK_KP5));
  EXPECT_EQ("left shift", KeyName(SDLK_LSHIFT));
  EXPECT_EQ("F9", KeyName(SDLK_F9));
  EXPECT_EQ("key 300", KeyName(300));
}

}  // namespace
