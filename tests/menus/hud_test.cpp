// The overlay of play, checked on the quads and texts it would draw.
#include "scene/hud.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "app/shared_assets.h"
#include "flow/game_state.h"
#include "scene/camera.h"
#include "settings/texts.h"
#include "world/stage.h"

namespace {

// The three values differ so that Quads can pick out one kind of piece by its texture alone.
constexpr unsigned int BIG = 9001, LITTLE = 9002, LIFE = 9003;   // stand-in texture names

// Fixture that drives BuildHud through globals: SetUp puts heroes, texts, game state and clocks at
// known values, a test changes what it needs, Build refills the one list, and the finders search
// it. The finders return pointers into that list, so a result has to be looked up again after the
// next Build. The globals outlive each test, and SetUp restores only those it names; anything else
// a test changes it must put back itself.
class Hud : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_STREQ(SHARED_TEXTURE_FILES[40], "textures/hud/bottle_big.bmp");
    ASSERT_STREQ(SHARED_TEXTURE_FILES[41], "textures/hud/bottle_little.bmp");
    ASSERT_STREQ(SHARED_TEXTURE_FILES[42], "textures/hud/life.bmp");
    textureIds[40] = BIG;
    textureIds[41] = LITTLE;
    textureIds[42] = LIFE;
    // Static, because texts keeps only the pointers and they are read long after SetUp has
    // returned.
    static char quit[] = "Press Esc again to quit", pause[] = "Paused", lives[] = "Lives", stage[] = "Stage",
                defeat[] = "All heroes have fallen";
    texts[TEXT_QUIT_PROMPT] = quit;
    texts[TEXT_PAUSED] = pause;
    texts[TEXT_LIVES] = lives;
    texts[TEXT_STAGE] = stage;
    texts[TEXT_DEFEAT] = defeat;
    // Only the two hero slots are cleared. A test that puts enemies in later slots has to reset
    // those itself.
    std::memset(actors, 0, sizeof(Actor) * 2);
    Hero(0, 150, 5, 0);
    fadeLevel = 1.0f;
    gameState = GAME_PLAY;
    // At 4 s the stage banner is already gone, so its two lines appear only in tests that set an
    // earlier time.
    gameStateTime = 4.0f;
    stageNumber = 2;
    paused = false;
    quitRequested = false;
    game.flow.quitRequestTime = 0.0f;
    showFps = false;
    frameDelta = 0.02f;
  }
  void TearDown() override {
    for (int i = 0; i < TEXT_COUNT; ++i) texts[i] = nullptr;
  }
  // Sets just these fields. The state's time, the score, invulnerability and the last victim keep
  // what an earlier line gave them, and the state goes back to standing, so a test sets another
  // state after this call.
  static void Hero(int slot, int life, int lives, int potions) {
    actors[slot].active = true;
    actors[slot].life = life;
    actors[slot].extraLives = lives;
    actors[slot].potions = potions;
    actors[slot].state = STATE_STAND;
  }
  // Building is not purely a read: the frame-rate counters and the wait for the go-on arrow move
  // on with it, so the number of calls matters in the tests of those two.
  const OverlayList& Build() {
    BuildHud(&list);
    return list;
  }
  // Matches come back in drawing order. Tests lean on this to tell the heroes apart, as hero 2's
  // pieces come before hero 1's, and to find the last small bottle.
  std::vector<const OverlayItem*> Quads(unsigned int texture) {
    std::vector<const OverlayItem*> found;
    for (int i = 0; i < list.count; ++i) {
      if (!list.items[i].isText && list.items[i].texture == texture) found.push_back(&list.items[i]);
    }
    return found;
  }
  // Matches the whole string, and returns null when no text equals it, which tests use to show
  // that a line is absent.
  const OverlayItem* FindText(const std::string& text) {
    for (int i = 0; i < list.count; ++i) {
      if (list.items[i].isText && text == list.items[i].text) return &list.items[i];
    }
    return nullptr;
  }
  // Quads of bare colour, such as the life bar's frame and the bar of a struck enemy. The arrow's
  // triangles are left out and counted by Triangles.
  std::vector<const OverlayItem*> Plain() {
    std::vector<const OverlayItem*> found;
    for (int i = 0; i < list.count; ++i) {
      if (list.items[i].untextured && !list.items[i].isTriangle) found.push_back(&list.items[i]);
    }
    return found;
  }
  int Triangles() {
    int n = 0;
    for (int i = 0; i < list.count; ++i) n += list.items[i].isTriangle;
    return n;
  }
  int TextCount() {
    int n = 0;
    for (int i = 0; i < list.count; ++i) n += list.items[i].isText;
    return n;
  }
  OverlayList list{};
};

// Slot 0 has the right edge of the 640-wide overlay (580 to 640) and slot 1 the left (0 to 60). A
// panel appears only for an active hero, and y grows upwards from the bottom.
TEST_F(Hud, OnePlayerDrawsOnlyTheRightPanel) {
  Build();
  const auto bottles = Quads(BIG);
  ASSERT_EQ(bottles.size(), 1u);
  EXPECT_FLOAT_EQ(bottles[0]->x0, 580);
  EXPECT_FLOAT_EQ(bottles[0]->x1, 640);
  EXPECT_FLOAT_EQ(bottles[0]->y0, 0);
  EXPECT_FLOAT_EQ(bottles[0]->y1, 104);
  // Mirrored: s falls with x; t 0.652344 at the bottom edge.
  EXPECT_FLOAT_EQ(bottles[0]->s0, 0.773437f);
  EXPECT_FLOAT_EQ(bottles[0]->s1, 0.0f);
  EXPECT_FLOAT_EQ(bottles[0]->t0, 0.652344f);
  EXPECT_FLOAT_EQ(bottles[0]->t1, 0.0f);

  Hero(1, 150, 5, 0);
  Build();
  const auto both = Quads(BIG);
  ASSERT_EQ(both.size(), 2u);
  // Hero 2 first, on the left, not mirrored.
  EXPECT_FLOAT_EQ(both[0]->x0, 0);
  EXPECT_FLOAT_EQ(both[0]->x1, 60);
  EXPECT_FLOAT_EQ(both[0]->s0, 0.0f);
  EXPECT_FLOAT_EQ(both[0]->s1, 0.773437f);
}

TEST_F(Hud, SmallBottlesOnePerPotion) {
  Hero(0, 150, 5, 3);
  Hero(1, 150, 5, 3);
  Build();
  const auto bottles = Quads(LITTLE);
  ASSERT_EQ(bottles.size(), 6u);
  // Bottles step 21 pixels away from their panel: 71, 92, 113 on the left and 557, 536, 515 on the
  // right. Each is 13 wide, which leaves 8 between neighbours.
  const float expectedLeft[] = {71, 92, 113, 557, 536, 515};   // hero 2 drawn first
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(bottles[i]->x0, expectedLeft[i]) << i;
    EXPECT_FLOAT_EQ(bottles[i]->x1, expectedLeft[i] + 13) << i;
    EXPECT_FLOAT_EQ(bottles[i]->y0, 3);
    EXPECT_FLOAT_EQ(bottles[i]->y1, 42);
    EXPECT_FLOAT_EQ(bottles[i]->s0, 0.0f);   // never mirrored
    EXPECT_FLOAT_EQ(bottles[i]->alpha, 1.0f);
  }
}

TEST_F(Hud, DrinkingEmptiesTheLastBottle) {
  Hero(0, 150, 5, 3);
  // Set after Hero, which would put the state back to standing. The potion count is still 3 while
  // he drinks, so the third bottle is drawn, only fainter.
  actors[0].state = STATE_DRINK;
  actors[0].stateTime = 0.2f;
  Build();
  const auto bottles = Quads(LITTLE);
  ASSERT_EQ(bottles.size(), 3u);
  EXPECT_FLOAT_EQ(bottles[0]->alpha, 1.0f);
  EXPECT_FLOAT_EQ(bottles[1]->alpha, 1.0f);
  EXPECT_NEAR(bottles[2]->alpha, 0.5f, 1e-6);
  // The emptying bottle is the one farthest from the panel: 557 - 2 * 21 = 515.
  EXPECT_FLOAT_EQ(bottles[2]->x0, 515);
}

TEST_F(Hud, LifeBar) {
  struct Case {
    int life;
    bool drawn;
    float top;
    float topT;
  };
  // The top edge is 109 + 2.4 * life and its texture row 1 - life / 150, so the picture is cut off
  // rather than squeezed. Life 75 gives 109 + 180 = 289 and 0.5. At zero or below there is no bar
  // at all.
  const Case cases[] = {{150, true, 469, 0.0f}, {75, true, 289, 0.5f}, {1, true, 111.4f, 1 - 1 / 150.0f}, {0, false, 0, 0},
                        {-20, false, 0, 0}};
  for (const Case& c : cases) {
    Hero(0, c.life, 5, 2);
    Build();
    const auto bars = Quads(LIFE);
    EXPECT_EQ(Quads(LITTLE).size(), 2u) << "the bottles stay, life " << c.life;
    EXPECT_EQ(Quads(BIG).size(), 1u);
    ASSERT_EQ(bars.size(), c.drawn ? 1u : 0u) << "life " << c.life;
    // Without a bar the vector is empty, so the checks on its first element must be skipped.
    if (!c.drawn) continue;
    EXPECT_FLOAT_EQ(bars[0]->x0, 618);
    EXPECT_FLOAT_EQ(bars[0]->x1, 631);
    EXPECT_FLOAT_EQ(bars[0]->y0, 115);
    EXPECT_NEAR(bars[0]->y1, c.top, 1e-3) << "life " << c.life;
    EXPECT_NEAR(bars[0]->t1, c.topT, 1e-6);
    EXPECT_FLOAT_EQ(bars[0]->t0, 1.0f);
    EXPECT_FLOAT_EQ(bars[0]->alpha, 1.0f) << "opaque, so it reads over bright ground";
  }
}

// The bar stands in a dark frame whether or not there is life to show.
TEST_F(Hud, LifeBarHasASolidFrame) {
  for (int life : {150, 0}) {
    Hero(0, life, 5, 0);
    Build();
    // The frame has to reach at least 2 pixels past a full bar on every side: the bar covers 618
    // to 631 and 115 to 469, so the frame must cover 616 to 633 and 113 to 471.
    const OverlayItem* frame = nullptr;
    for (const OverlayItem* q : Plain())
      if (q->x0 <= 618 - 2 && q->x1 >= 631 + 2 && q->y0 <= 113 && q->y1 >= 471) frame = q;
    ASSERT_NE(frame, nullptr) << "life " << life;
    EXPECT_LT(frame->red + frame->green + frame->blue, 0.1f);
    EXPECT_GE(frame->alpha, 0.85f);
  }
}

TEST_F(Hud, OutHeroPanelFadesBetweenFiveAndSevenSeconds) {
  Hero(0, 0, 0, 2);
  // Halfway through the fade: (7 - 6) / 2 = 0.5. The second half of the test keeps this time,
  // since Hero does not touch it, so only the lives left explain the full alpha there.
  actors[0].stateTime = 6.0f;
  Build();
  EXPECT_NEAR(Quads(BIG)[0]->alpha, 0.5f, 1e-6);
  EXPECT_NEAR(Quads(LITTLE)[1]->alpha, 0.5f, 1e-6);
  // Still with lives left: no fading.
  Hero(0, 0, 2, 2);
  Build();
  EXPECT_FLOAT_EQ(Quads(BIG)[0]->alpha, 1.0f);
}

// Score and lives stand beside the big bottle at all times, not only after a respawn.
TEST_F(Hud, ScoreAndLivesAlwaysShown) {
  // The heroes get different lives and scores so that each text can belong to only one side.
  Hero(0, 150, 3, 0);
  Hero(1, 150, 4, 0);
  actors[0].score = 1234;
  actors[1].score = 56;
  actors[0].invulnerable = true;
  actors[0].invulnerableTime = 2.9f;
  Build();
  const OverlayItem* rightLives = FindText("Lives: 3");
  const OverlayItem* leftLives = FindText("Lives: 4");
  const OverlayItem* rightScore = FindText("1234");
  const OverlayItem* leftScore = FindText("56");
  ASSERT_NE(rightLives, nullptr);
  ASSERT_NE(leftLives, nullptr);
  ASSERT_NE(rightScore, nullptr);
  ASSERT_NE(leftScore, nullptr);
  // A glyph is 12 pixels wide, so the right-hand texts move with their length to end at 572:
  // "Lives: 3" has 8 glyphs and starts at 476, "1234" has 4 and starts at 524. The left-hand ones
  // simply start at 71.
  EXPECT_FLOAT_EQ(rightLives->x0 + 12 * 8, 572);   // ends left of the big bottle
  EXPECT_FLOAT_EQ(rightScore->x0 + 12 * 4, 572);
  EXPECT_FLOAT_EQ(leftLives->x0, 71);
  EXPECT_FLOAT_EQ(leftScore->x0, 71);
  EXPECT_GT(rightScore->y0, rightLives->y0);
  EXPECT_GE(rightLives->y0, 42) << "above the small bottles";
  EXPECT_FLOAT_EQ(rightLives->alpha, 1.0f);
  actors[0].invulnerable = false;
  Build();
  EXPECT_NE(FindText("Lives: 3"), nullptr);
  // A hero past his last life shows none left, not -1.
  Hero(0, 0, -1, 0);
  Build();
  EXPECT_NE(FindText("Lives: 0"), nullptr);
}

TEST_F(Hud, TheEnemyStruckLastShowsItsLifeForTwoSeconds) {
  Actor& knight = actors[7];
  knight = Actor{};
  knight.active = true;
  knight.life = 60;
  knight.fullLife = 240;
  actors[0].lastVictim = 7;
  actors[0].lastVictimTime = 0.5f;
  Build();
  // Frame, trough and the quarter of it still filled, left of hero 1's texts.
  const OverlayItem* fill = nullptr;
  for (const OverlayItem* q : Plain())
    if (q->y0 == 97 && q->red > 0.5f) fill = q;
  ASSERT_NE(fill, nullptr);
  // 60 of 240 life is a quarter, so 22.5 of the bar's 90 pixels are filled, starting from its left
  // end at 482.
  EXPECT_FLOAT_EQ(fill->x1 - fill->x0, 90 * 0.25f);
  EXPECT_FLOAT_EQ(fill->x0, 572 - 90);
  const size_t withBar = Plain().size();
  actors[0].lastVictim = -1;   // the two seconds are over
  Build();
  // The whole bar goes, all three quads of it: frame, trough and fill.
  EXPECT_EQ(Plain().size(), withBar - 3);
  knight.active = false;
}

TEST_F(Hud, StageBannerWithNumberAndName) {
  struct Case {
    int state;
    float time;
    bool shown;
    float alpha;
  };
  // The banner holds until 3.2 s of play and then fades over 0.8 s: at 3.6 s it has (4 - 3.6) /
  // 0.8 = 0.5 left, and at 4 s the texts are no longer in the list.
  const Case cases[] = {{GAME_STAGE_FADE_IN, 0.0f, true, 1.0f},
                        {GAME_PLAY, 3.2f, true, 1.0f},
                        {GAME_PLAY, 3.6f, true, 0.5f},
                        {GAME_PLAY, 4.0f, false, 0},
                        {GAME_STAGE_FADE_OUT, 1.0f, false, 0}};
  for (const Case& c : cases) {
    gameState = c.state;
    gameStateTime = c.time;
    Build();
    const OverlayItem* title = FindText("Stage 2");
    // The name is that of stage 2, to match the stageNumber from SetUp.
    const OverlayItem* name = FindText(ExtraText(EXTRA_STAGE_NAME2));
    ASSERT_EQ(title != nullptr, c.shown) << "state " << c.state << " time " << c.time;
    ASSERT_EQ(name != nullptr, c.shown);
    if (!title) continue;
    // Large and centred: 7 glyphs at 2.5 times their size.
    EXPECT_FLOAT_EQ(title->scale, 2.5f);
    EXPECT_FLOAT_EQ(title->x0, (640 - 12 * 7 * 2.5f) / 2.0f);
    EXPECT_GT(title->y0, name->y0);
    EXPECT_NEAR(title->alpha, c.alpha, 1e-5) << "time " << c.time;
    EXPECT_NEAR(name->alpha, c.alpha, 1e-5);
  }
}

TEST_F(Hud, DefeatMessageFollowsTheLastHeroDown) {
  struct Case {
    const char* name;
    bool hero1Active, hero2Active;
    int life1, lives1, life2, lives2;
    float time1, time2;
    int state;
    bool shown;
    float alpha;
  };
  // The clock is that of the hero who fell last, the smaller of the two times, and the alpha
  // column is that time less 2 s, held at 0.8. Times 2.2 and 9.0 therefore give 0.2. A hero with
  // life or lives left rules the message out, and with no active hero it stands at full strength
  // at once.
  const Case cases[] = {
      {"one hero, just down", true, false, 0, 0, 0, 0, 2.4f, 0, GAME_PLAY, true, 0.4f},
      {"one hero, not yet 2 s", true, false, 0, 0, 0, 0, 1.9f, 0, GAME_PLAY, false, 0},
      {"one hero, long down", true, false, -5, 0, 0, 0, 4.0f, 0, GAME_PLAY, true, 0.8f},
      {"both out, hero 2 went last", true, true, 0, 0, 0, 0, 3.0f, 2.5f, GAME_PLAY, true, 0.5f},
      {"both out, hero 1 went last", true, true, 0, 0, 0, 0, 2.2f, 9.0f, GAME_PLAY, true, 0.2f},
      {"both out, equal times: hero 2", true, true, 0, 0, 0, 0, 2.6f, 2.6f, GAME_PLAY, true, 0.6f},
      {"hero 1 out, hero 2 alive", true, true, 0, 0, 100, 0, 5.0f, 1.0f, GAME_PLAY, false, 0},
      {"hero 1 out, hero 2 has lives", true, true, 0, 0, 0, 2, 5.0f, 5.0f, GAME_PLAY, false, 0},
      {"no hero, stage closing", false, false, 0, 0, 0, 0, 0, 0, GAME_STAGE_FADE_OUT, true, 0.8f},
      // The step that took the last hero away, drawn before the fade-out begins.
      {"no hero, still in play", false, false, 0, 0, 0, 0, 0, 0, GAME_PLAY, true, 0.8f},
  };
  for (const Case& c : cases) {
    std::memset(actors, 0, sizeof(Actor) * 2);
    actors[0] = {};
    actors[0].active = c.hero1Active;
    actors[0].life = c.life1;
    actors[0].extraLives = c.lives1;
    actors[0].stateTime = c.time1;
    actors[1].active = c.hero2Active;
    actors[1].life = c.life2;
    actors[1].extraLives = c.lives2;
    actors[1].stateTime = c.time2;
    gameState = c.state;
    Build();
    const OverlayItem* message = FindText("All heroes have fallen");
    ASSERT_EQ(message != nullptr, c.shown) << c.name;
    if (!message) continue;
    // The column runs up to 0.8 while the text itself runs up to 1, hence the division: 0.4 in the
    // table is an alpha of 0.5.
    EXPECT_NEAR(message->alpha, c.alpha / 0.8f, 1e-5) << c.name;
    EXPECT_FLOAT_EQ(message->scale, 2.2f);
    EXPECT_FLOAT_EQ(message->x0, (640 - 12 * 22 * 2.2f) / 2.0f);
  }
}

TEST_F(Hud, QuitPromptLastsTwoSecondsOfPlay) {
  quitRequested = true;
  frameDelta = 0.05f;
  int framesShown = 0;
  // The step runs the prompt's clock; the display only shows what it left.
  for (int frame = 0; frame < 100 && quitRequested; ++frame) {
    AdvanceQuitPrompt(game.flow);
    Build();
    Build();   // drawing again changes nothing
    if (FindText("Press Esc again to quit")) ++framesShown;
  }
  EXPECT_FALSE(quitRequested);
  // 2 s at 0.05 s a step: the 40th step reaches 2.0, the 41st passes it.
  EXPECT_GE(framesShown, 40);
  EXPECT_LE(framesShown, 41);
  Build();
  EXPECT_EQ(FindText("Press Esc again to quit"), nullptr);

  // After the second Esc the stage closes with the prompt still up.
  gameState = GAME_STAGE_FADE_OUT;
  quitRequested = true;
  // Well past the 2 s that end the prompt during play, to show that its time no longer matters
  // once the stage is closing.
  game.flow.quitRequestTime = 5.0f;
  Build();
  const OverlayItem* prompt = FindText("Press Esc again to quit");
  ASSERT_NE(prompt, nullptr);
  EXPECT_TRUE(quitRequested);
  EXPECT_FLOAT_EQ(prompt->y0, 240);
}

TEST_F(Hud, PauseMessageIndependentOfThePrompt) {
  paused = true;
  Build();
  const OverlayItem* pause = FindText("Paused");
  ASSERT_NE(pause, nullptr);
  // The message stands at 114 and the prompt at 240, so both can be up without overlapping.
  EXPECT_FLOAT_EQ(pause->y0, 114);
  EXPECT_FLOAT_EQ(pause->scale, 1.5f);
  EXPECT_FLOAT_EQ(pause->x0, (640 - 12 * 6 * 1.5f) / 2.0f);
  quitRequested = true;
  Build();
  EXPECT_NE(FindText("Paused"), nullptr);
  EXPECT_NE(FindText("Press Esc again to quit"), nullptr);
}

TEST_F(Hud, FadeDarkensAllButTheFrameRate) {
  fadeLevel = 0.5f;
  // Early enough for the stage banner to be up, so its text can be checked for darkening too.
  gameStateTime = 1.0f;
  showFps = true;
  fpsValue = 12.5f;
  // Under a quarter second, so Build shows the 12.5 set above instead of working out a new mean.
  fpsSeconds = 0.1f;
  Build();
  EXPECT_FLOAT_EQ(Quads(BIG)[0]->red, 0.5f);
  EXPECT_FLOAT_EQ(Quads(LIFE)[0]->green, 0.5f);
  EXPECT_FLOAT_EQ(FindText("Stage 2")->red, 0.5f);
  const OverlayItem* fps = FindText("12.5 fps");
  ASSERT_NE(fps, nullptr);
  EXPECT_FLOAT_EQ(fps->red, 0.3f);
  EXPECT_FLOAT_EQ(fps->green, 0.6f);
  EXPECT_FLOAT_EQ(fps->blue, 0.8f);
}

TEST_F(Hud, FrameRateIsTheMeanOverAQuarterSecond) {
  showFps = true;
  fpsFrames = 30;
  fpsSeconds = 0.5f;
  Build();
  // 30 frames in 0.5 s make 60 a second. Taking the mean also sets both counters back to zero.
  const OverlayItem* fps = FindText("60.0 fps");
  ASSERT_NE(fps, nullptr);
  EXPECT_FLOAT_EQ(fps->x0, 10);
  EXPECT_FLOAT_EQ(fps->y0, 450);
  EXPECT_EQ(fpsFrames, 0);
  EXPECT_FLOAT_EQ(fpsSeconds, 0.0f);
  // Under a quarter second: the last value stays and the counters keep running.
  fpsFrames = 3;
  fpsSeconds = 0.2f;
  // BuildFps is called on its own here, so the list is emptied by hand; otherwise the text of the
  // previous Build would still be found and prove nothing.
  list.count = 0;
  BuildFps(&list);
  EXPECT_NE(FindText("60.0 fps"), nullptr);
  EXPECT_EQ(fpsFrames, 3);
  showFps = false;
  // Long enough for a new mean if the rate were shown, so the unchanged frame count proves that
  // hiding it stops the reckoning.
  fpsSeconds = 1.0f;
  Build();
  for (int i = 0; i < list.count; ++i)
    EXPECT_EQ(std::string(list.items[i].text).find("fps"), std::string::npos) << list.items[i].text;
  EXPECT_EQ(fpsFrames, 3) << "counters untouched while hidden";
}

// The arrow: once the screen has been clear of living enemies for a second
// while some are still ahead and the camera can go on.
TEST_F(Hud, GoOnArrowWhenTheScreenIsClear) {
  StageMap map{20, 100, nullptr};
  // The global now points at a local. The checks below are all EXPECT, which carry on after a
  // failure, so the reset at the end is always reached; an ASSERT could leave the test early with
  // the pointer dangling.
  stage = &map;
  cameraX = 30.0f;
  for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i) actors[i] = Actor{};
  Actor& ahead = actors[2];
  ahead.active = true;
  ahead.life = 40;
  ahead.x = 60.0f;
  struct Case {
    const char* name;
    float enemyX;
    int enemyLife;
    float cameraX;
    bool clear;
  } cases[] = {
      {"enemy far ahead", 60.0f, 40, 30.0f, true},
      {"enemy in view", 35.0f, 40, 30.0f, false},
      {"enemy in view but dead", 35.0f, 0, 30.0f, false},   // and none left ahead
      {"camera at the stage's end", 95.0f, 40, 92.0f, false},
  };
  // Asks the condition alone, without the one-second wait or the blinking, which the frame loop
  // below covers.
  for (const Case& c : cases) {
    ahead.x = c.enemyX;
    ahead.life = c.enemyLife;
    cameraX = c.cameraX;
    EXPECT_EQ(ScreenClearToGoOn(), c.clear) << c.name;
  }
  ahead.x = 60.0f;
  ahead.life = 40;
  cameraX = 30.0f;
  frameDelta = 0.1f;
  int shown = 0, firstShown = -1;
  for (int frame = 0; frame < 30; ++frame) {
    Build();
    if (Triangles() > 0) {
      ++shown;
      if (firstShown < 0) firstShown = frame;
    }
  }
  // Frames count from 0, so frame 9 is the tenth step of 0.1 s and completes the second.
  EXPECT_EQ(firstShown, 9) << "after a second of clear screen";
  EXPECT_GT(shown, 5);
  // Frames 9 to 29 are 21, so a steady arrow would be counted 21 times; fewer means it was off in
  // some of them.
  EXPECT_LT(shown, 21) << "it blinks";
  ahead.x = 34.0f;   // an enemy walks into view
  Build();
  EXPECT_EQ(Triangles(), 0);
  ahead = Actor{};
  stage = nullptr;
}

TEST_F(Hud, StageWonAndDefeatGetTheirMoments) {
  static char defeat[] = "All heroes have fallen";
  texts[TEXT_DEFEAT] = defeat;
  // Other tests may leave enemies in these slots, and a living one would keep the stage from being
  // won.
  for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i) actors[i] = Actor{};
  // The last enemy lies dead: the stage is won, and on the last stage the game.
  actors[3].active = true;
  actors[3].life = -4;
  // LAST_STAGE comes second on purpose: stageNumber stays there after the loop, and the checks
  // below look for the victory line.
  for (int number : {2, LAST_STAGE}) {
    stageNumber = number;
    frameDelta = 0.5f;
    Build();
    const char* line = ExtraText(number == LAST_STAGE ? EXTRA_VICTORY : EXTRA_STAGE_CLEARED);
    const OverlayItem* won = FindText(line);
    ASSERT_NE(won, nullptr) << number;
    EXPECT_GT(won->scale, 1.5f);
  }
  // Still on screen while the stage fades out, unless the game was quit.
  actors[3].active = false;
  gameState = GAME_STAGE_FADE_OUT;
  Build();
  EXPECT_NE(FindText(ExtraText(EXTRA_VICTORY)), nullptr);
  // A quit also closes the stage through the fade-out, so this flag is what separates leaving from
  // winning.
  quitRequested = true;
  game.flow.quitRequestTime = 0.0f;
  Build();
  EXPECT_EQ(FindText(ExtraText(EXTRA_VICTORY)), nullptr);
  // Cleared so that the living enemy alone accounts for the missing line in the last check.
  quitRequested = false;
  // A living enemy: no moment.
  gameState = GAME_PLAY;
  actors[3].active = true;
  actors[3].life = 10;
  Build();
  EXPECT_EQ(FindText(ExtraText(EXTRA_VICTORY)), nullptr);
  actors[3] = Actor{};
}

}  // namespace
