// The menu pages: what each draws, the cross-fade and the main page's pulse.
#include "flow/menu.h"

#include <gtest/gtest.h>

#include <string>

#include "app/controls.h"
#include "flow/game_state.h"
#include "flow/high_scores.h"
#include "scene/camera.h"
#include "settings/settings.h"
#include "settings/texts.h"

namespace {

// Builds menu pages into an overlay list and checks the text, place, colour and alpha of the
// items, without drawing them. SetUp points the global text table at strings the fixture owns and
// resets the globals the pages read, so a test changes just the settings it is about, calls Page
// and inspects the list.
class MenuPage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < TEXT_COUNT; ++i) {
      names[i] = "text " + std::to_string(i);
      texts[i] = &names[i][0];
    }
    names[TEXT_MENU_ONE_PLAYER] = "F2  One player";
    names[TEXT_MENU_TWO_PLAYERS] = "F2  Two players";
    names[TEXT_HIGH_SCORES] = "Best scores";
    // Assigning to a string may move its buffer, so the pointers taken in the loop above have to
    // be taken again.
    for (int i : {TEXT_MENU_ONE_PLAYER, TEXT_MENU_TWO_PLAYERS, TEXT_HIGH_SCORES}) texts[i] = &names[i][0];
    fadeLevel = 1.0f;
    menuPulseTime = 4.0f;
    settings.numplayers = 1;
    settings.assignjoy = 0;
    difficulty = 1;
    newHighScoreIndex = -1;
    newHighScoreTable = 1;
    SetDefaultHighScores();
  }
  void TearDown() override {
    // The strings die with the fixture, and the global table would otherwise keep dangling
    // pointers.
    for (int i = 0; i < TEXT_COUNT; ++i) texts[i] = nullptr;
  }
  const OverlayList& Page(int page, float alpha) {
    // Zeroed so that a test calling Page repeatedly counts one page's items. The returned
    // reference is to the shared list, which the next call overwrites.
    list.count = 0;
    BuildMenuPage(page, alpha, &list);
    return list;
  }
  std::string names[TEXT_COUNT];
  OverlayList list{};
};

// The information pages are several hundred bytes long; every byte reaches the screen.
TEST_F(MenuPage, LongPagesAreDrawnWhole) {
  names[TEXT_PAGE4] = "HOW TO PLAY||" + std::string(900, 'w') + "|the end";
  // The new text has 921 characters and outgrows the old buffer, so the table entry must follow
  // it.
  texts[TEXT_PAGE4] = &names[TEXT_PAGE4][0];
  const OverlayList& page = Page(MENU_PAGE_INFO1, 1.0f);
  ASSERT_EQ(1, page.count);
  EXPECT_EQ(names[TEXT_PAGE4], page.items[0].text);
}

// The first half of the fade takes the old page out at 1 - 2 * fade, the second brings the new one
// in at 2 * fade - 1. At exactly 0.5 the new page is already chosen, with alpha 0; 1.03 would give
// 1.06 and is held at 1.
TEST_F(MenuPage, CrossFade) {
  struct Case {
    float fade;
    int page;
    float alpha;
  };
  // Previous page 4, new page 0.
  const Case cases[] = {{0.0f, 4, 1.0f}, {0.25f, 4, 0.5f}, {0.5f, 0, 0.0f}, {0.75f, 0, 0.5f}, {1.0f, 0, 1.0f},
                        {1.03f, 0, 1.0f}};
  for (const Case& c : cases) {
    MenuPageDraw draws[2];
    ASSERT_EQ(MenuPagesForFade(c.fade, 4, 0, draws), 1) << "only one page at a time, fade " << c.fade;
    EXPECT_EQ(draws[0].page, c.page) << "fade " << c.fade;
    EXPECT_NEAR(draws[0].alpha, c.alpha, 1e-6) << "fade " << c.fade;
  }
}

TEST_F(MenuPage, MainPagePulses) {
  struct Case {
    float time;
    float pulse;
  };
  const Case cases[] = {{0.0f, 0.5f}, {2.0f, 0.75f}, {4.0f, 1.0f}, {6.0f, 0.75f}, {7.99f, 0.50125f}};
  for (const Case& c : cases) {
    menuPulseTime = c.time;
    Page(MENU_PAGE_MAIN, 0.8f);
    ASSERT_EQ(list.count, 10);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(list.items[i].alpha, 0.8f * c.pulse, 1e-5) << "time " << c.time;
  }
}

TEST_F(MenuPage, MainPageItemsFollowTheSettings) {
  struct Case {
    int players, level, joy;
    const char* second;
    const char* third;
    const char* fourth;
  };
  // The third item's text number is 10 plus the difficulty, the fourth's 13 plus the joystick
  // setting.
  const Case cases[] = {{1, 0, 0, "F2  One player", "text 10", "text 13"},
                        {2, 1, 1, "F2  Two players", "text 11", "text 14"},
                        {2, 2, 2, "F2  Two players", "text 12", "text 15"}};
  for (const Case& c : cases) {
    settings.numplayers = c.players;
    difficulty = c.level;
    settings.assignjoy = c.joy;
    Page(MENU_PAGE_MAIN, 1.0f);
    ASSERT_EQ(list.count, 10);
    EXPECT_STREQ(list.items[0].text, "text 7");
    EXPECT_STREQ(list.items[1].text, c.second);
    EXPECT_STREQ(list.items[2].text, c.third);
    EXPECT_STREQ(list.items[3].text, c.fourth);
    EXPECT_STREQ(list.items[7].text, "text 19");
    EXPECT_STREQ(list.items[8].text, "F8  Options");
    EXPECT_STREQ(list.items[9].text, "F9  Play online");
    // F1 to F7 in order, then the options and online items, then Esc.
    const float lineOf[10] = {0, 1, 2, 3, 4, 5, 6, 9, 7, 8};
    // The items start together, Esc a letter further left; the list, to the
    // widest item's last glyph (15 letters here), is centred.
    const float x = list.items[0].x0;
    for (int i = 0; i < 10; ++i) {
      EXPECT_FLOAT_EQ(list.items[i].y0, 373 - 23 * lineOf[i]);
      EXPECT_FLOAT_EQ(list.items[i].x0, i == 7 ? x - 12 : x);
      EXPECT_FLOAT_EQ(list.items[i].blue, 0.8f);
    }
    // The span runs from x - 12 to x + 185, so its middle is x + 86.5 and x must lie within one
    // unit of 233.5.
    EXPECT_NEAR(((x - 12) + (x + 12 * 15 + 5)) / 2.0f, 320.0f, 1.0f);
  }
}

TEST_F(MenuPage, TextPages) {
  struct Case {
    int page;
    const char* text;
    float y;
  };
  const Case cases[] = {{MENU_PAGE_START, "text 28", 330}, {MENU_PAGE_COMPLETED, "text 29", 330},
                        {MENU_PAGE_INFO1, "text 30", 395}, {MENU_PAGE_INFO2, "text 31", 395}};
  // Colour follows the fade level and alpha follows the page's argument: blue is 0.8 * 0.5, and
  // alpha is 0.8 * 0.5 too, not halved a second time by the fade.
  fadeLevel = 0.5f;
  for (const Case& c : cases) {
    Page(c.page, 0.5f);
    ASSERT_EQ(list.count, 1);
    EXPECT_STREQ(list.items[0].text, c.text);
    EXPECT_FLOAT_EQ(list.items[0].x0, 10);
    EXPECT_FLOAT_EQ(list.items[0].y0, c.y);
    EXPECT_FLOAT_EQ(list.items[0].red, 0.5f);
    EXPECT_FLOAT_EQ(list.items[0].blue, 0.4f);
    EXPECT_FLOAT_EQ(list.items[0].alpha, 0.4f);
  }
}

TEST_F(MenuPage, PagesOutsideTheRangeDrawNothing) {
  for (int page : {-1, 8, 1000}) EXPECT_EQ(Page(page, 1.0f).count, 0) << "page " << page;
}

// The player count picks the table, index 0 for one player. Scores are right-aligned in five
// columns, so 1234 gets one extra space before it and 200 gets two.
TEST_F(MenuPage, HighScoreRows) {
  highScores[0][0].score = 1234;
  highScores[1][0].score = 98765;
  Page(MENU_PAGE_HIGH_SCORES, 1.0f);
  ASSERT_EQ(list.count, 9);
  EXPECT_STREQ(list.items[0].text, "Best scores - One player");
  EXPECT_FLOAT_EQ(list.items[0].y0, 395);
  EXPECT_STREQ(list.items[1].text, "1.  1234 2003-11-14 22:00:00");
  EXPECT_STREQ(list.items[8].text, "8.   200 2003-11-14 22:00:00");
  for (int i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(list.items[1 + i].x0, 10);
    EXPECT_FLOAT_EQ(list.items[1 + i].y0, 349 - 23 * i);
  }
  settings.numplayers = 2;
  Page(MENU_PAGE_HIGH_SCORES, 1.0f);
  EXPECT_STREQ(list.items[0].text, "Best scores - Two players");
  EXPECT_STREQ(list.items[1].text, "1. 98765 2003-11-14 22:00:00");
}

TEST_F(MenuPage, NewRowHighlightedOnlyOnItsTable) {
  // The row index counts from 0 but the table number from 1, so this is the fourth row of the
  // two-player table.
  newHighScoreIndex = 3;
  newHighScoreTable = 2;
  struct Case {
    int players;
    int highlightedRow;
  };
  for (const Case c : {Case{2, 3}, Case{1, -1}}) {
    settings.numplayers = c.players;
    Page(MENU_PAGE_HIGH_SCORES, 0.5f);
    ASSERT_EQ(list.count, 9);
    for (int row = 0; row < 8; ++row) {
      // Item 0 is the heading, which shifts the rows by one.
      const OverlayItem& item = list.items[1 + row];
      // The new row keeps full blue and the page's alpha of 0.5; the others are dimmed to 0.8 of
      // both. With one player the expected row is -1, which no row equals, so all eight must be
      // dimmed.
      if (row == c.highlightedRow) {
        EXPECT_FLOAT_EQ(item.blue, 1.0f) << "players " << c.players << " row " << row;
        EXPECT_FLOAT_EQ(item.alpha, 0.5f);
      } else {
        EXPECT_FLOAT_EQ(item.blue, 0.8f) << "players " << c.players << " row " << row;
        EXPECT_FLOAT_EQ(item.alpha, 0.4f);
      }
    }
  }
}

}  // namespace
