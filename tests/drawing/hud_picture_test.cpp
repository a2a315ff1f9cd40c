// The display of play over the real stages: the life bar, the score and the
// moments must read over the brightest meadow and the darkest marsh. Every
// picture is also written as a PNG beside this test's build folder.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "draw_scenes.h"
#include "app/step_effects.h"
#include "flow/game_state.h"
#include "app/frame_timer.h"
#include "scene/camera.h"
#include "scene/frame.h"
#include "scene/hud.h"
#include "settings/texts.h"
#include "sim/step_input.h"
#include "tests/assets/gl_window.h"
#include "tools/review/png.h"

namespace {

constexpr int WIDTH = 640;   // one pixel per unit of the overlay
constexpr int HEIGHT = 480;

struct Picture {
  std::vector<uint8_t> rgb;   // bottom row first
  int R(int x, int y) const { return rgb[(static_cast<size_t>(y) * WIDTH + x) * 3]; }
  int G(int x, int y) const { return rgb[(static_cast<size_t>(y) * WIDTH + x) * 3 + 1]; }
  int B(int x, int y) const { return rgb[(static_cast<size_t>(y) * WIDTH + x) * 3 + 2]; }
  int Brightest(int x, int y) const { return std::max({R(x, y), G(x, y), B(x, y)}); }
  int Sum(int x, int y) const { return R(x, y) + G(x, y) + B(x, y); }
};

Picture Read() {
  Picture p;
  p.rgb.resize(static_cast<size_t>(WIDTH) * HEIGHT * 3);
  glFinish();
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
  return p;
}

void Save(const Picture& p, const std::string& name) {
  std::vector<uint8_t> top(p.rgb.size());
  for (int y = 0; y < HEIGHT; ++y)
    std::copy_n(&p.rgb[static_cast<size_t>(HEIGHT - 1 - y) * WIDTH * 3], WIDTH * 3, &top[static_cast<size_t>(y) * WIDTH * 3]);
  WritePng(std::string(HUD_PICTURE_DIR) + "/" + name + ".png", WIDTH, HEIGHT, top);
}

class HudPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* bin = std::getenv("DUNMARROW_BIN_DIR");
    const char* display = std::getenv("DISPLAY");
    if (!bin || !display || !*display) return;
    ready_ = OpenGlWindow(1280, 1024) && chdir(bin) == 0 && LoadDrawSceneAssets() && FindBusiestFrames();
  }
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!std::getenv("DUNMARROW_BIN_DIR") || !display || !*display) GTEST_SKIP() << "needs a display and the data folder";
    ASSERT_TRUE(ready_) << "window, data folder or bot play failed: " << SDL_GetError();
  }
  // The busiest frame of a stage's bot play, with the hero's panel filled in;
  // adjust runs after the scene is set, before the frame is drawn.
  Picture Draw(int stageNumber, void (*adjust)() = nullptr) { return Draw({SCENE_BUSIEST, stageNumber, true}, adjust); }
  Picture Draw(const DrawScene& scene, void (*adjust)() = nullptr) {
    EXPECT_TRUE(PrepareDrawScene(scene, WIDTH, HEIGHT));
    Actor& hero = actors[0];
    hero.life = HERO_LIFE;
    hero.score = 1234;
    hero.extraLives = 3;
    hero.potions = 2;
    hero.invulnerable = false;
    hero.lastVictim = -1;
    gameStateTime = 4.0f;
    if (adjust) adjust();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawSceneFrame(scene);
    Picture p = Read();
    EndDrawScene();
    return p;
  }
  static bool ready_;
};
bool HudPictures::ready_ = false;

// Over every ground: a dark frame all round the bar, a fill that stands out
// from it, and the score in its gold beside the big bottle.
TEST_F(HudPictures, LifeBarAndScoreReadOverEveryStage) {
  for (int number = 1; number <= LAST_STAGE; ++number) {
    SCOPED_TRACE(number);
    const Picture p = Draw(number);
    Save(p, "hud_stage" + std::to_string(number));
    int lightFrame = 0;
    for (int y = 114; y <= 470; ++y)
      for (int x : {616, 617, 632})
        if (p.Brightest(x, y) > 60) ++lightFrame;
    EXPECT_EQ(lightFrame, 0) << "the frame is solid";
    int faint = 0;
    for (int y = 120; y <= 460; ++y)
      if (p.Sum(624, y) - p.Sum(617, y) < 150) ++faint;
    EXPECT_LE(faint, 4) << "the fill stands out of its frame (but for the texture's tick marks)";
    int gold = 0;
    for (int y = 70; y < 93; ++y)
      for (int x = 524; x < 572; ++x)
        if (p.R(x, y) > 200 && p.G(x, y) > 150 && p.B(x, y) < 140) ++gold;
    EXPECT_GT(gold, 30) << "the score's digits";
  }
}

// The stage's banner lies on a dark band across the picture, its title in gold.
TEST_F(HudPictures, StageBannerOnADarkBand) {
  for (int number : {1, 3}) {
    SCOPED_TRACE(number);
    const Picture plain = Draw(number);
    const Picture banner = Draw(number, [] { gameStateTime = 1.5f; });
    Save(banner, "banner_stage" + std::to_string(number));
    int64_t plainBand = 0, bannerBand = 0;
    for (int x = 0; x < WIDTH; x += 4) {
      plainBand += plain.Sum(x, 200);
      bannerBand += banner.Sum(x, 200);
    }
    EXPECT_LT(bannerBand, plainBand * 6 / 10) << "the band darkens what lies under it";
    int gold = 0;
    for (int y = 258; y < 312; ++y)
      for (int x = 200; x < 440; ++x)
        if (banner.R(x, y) > 200 && banner.G(x, y) > 150 && banner.B(x, y) < 140) ++gold;
    EXPECT_GT(gold, 300) << "the large title";
  }
}

// Defeat darkens the whole scene under its large red line.
TEST_F(HudPictures, DefeatDarkensTheScene) {
  const Picture plain = Draw(1);
  const Picture defeat = Draw(1, [] {
    actors[0].life = 0;
    actors[0].extraLives = 0;
    actors[0].state = STATE_DOWN;
    actors[0].stateTime = 4.0f;
  });
  Save(defeat, "defeat_stage1");
  int64_t plainSum = 0, defeatSum = 0;
  for (int y = 130; y < 460; y += 5)
    for (int x = 80; x < 560; x += 5) {
      plainSum += plain.Sum(x, y);
      defeatSum += defeat.Sum(x, y);
    }
  EXPECT_LT(defeatSum, plainSum * 7 / 10);
  int red = 0;
  for (int y = 226; y < 276; ++y)
    for (int x = 40; x < 600; ++x)
      if (defeat.R(x, y) > 170 && defeat.G(x, y) < 90) ++red;
  EXPECT_GT(red, 500) << "the large defeat line";
}

// Without high detail nothing is blended: the banner and the panel must keep
// to their letters and bottles, not stamp black boxes over the hero starting
// the stage, and still read over the meadow.
TEST_F(HudPictures, LowDetailOverlayHidesNoPlay) {
  for (int number : {1, 3}) {
    SCOPED_TRACE(number);
    const DrawScene scene{SCENE_STAGE_START, number, false};
    const Picture plain = Draw(scene);
    const Picture banner = Draw(scene, [] { gameStateTime = 1.0f; });
    Save(banner, "banner_low_stage" + std::to_string(number));
    // Pixels the overlay turned to (near) black, within the banner's lines and the panel's corner.
    const auto blackened = [&](int x0, int y0, int x1, int y1) {
      int count = 0, all = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all)
          if (banner.Brightest(x, y) < 20 && plain.Brightest(x, y) >= 40) ++count;
      return static_cast<double>(count) / all;
    };
    EXPECT_LT(blackened(210, 258, 430, 316), 0.35) << "the title's line";
    EXPECT_LT(blackened(230, 210, 410, 238), 0.35) << "the stage name's line";
    if (number == 1) {
      // The big bottle's clear top-left corner shows the meadow through it.
      int black = 0;
      for (int y = 86; y < 104; ++y)
        for (int x = 581; x < 598; ++x)
          if (banner.Sum(x, y) < 15) ++black;
      EXPECT_LT(black, 20) << "the big bottle's clear corner";
    }
    int gold = 0;
    for (int y = 258; y < 312; ++y)
      for (int x = 160; x < 480; ++x)
        if (banner.R(x, y) > 200 && banner.G(x, y) > 150 && banner.B(x, y) < 140) ++gold;
    EXPECT_GT(gold, 300) << "the large title";
  }
}

// The pause line stands out of the brown dirt and the marsh: its letters
// differ strongly in lightness from what lies around them.
TEST_F(HudPictures, PauseLineReadsOnEveryGround) {
  for (int number : {1, 3}) {
    SCOPED_TRACE(number);
    const Picture plain = Draw(number);
    const Picture pause = Draw(number, [] { paused = true; });
    paused = false;
    Save(pause, "pause_stage" + std::to_string(number));
    const auto light = [](const Picture& p, int x, int y) { return (2 * p.R(x, y) + 5 * p.G(x, y) + p.B(x, y)) / 8; };
    int standOut = 0;
    for (int y = 100; y < 160; ++y)
      for (int x = 100; x < 540; ++x)
        if (light(pause, x, y) - light(plain, x, y) > 90) ++standOut;
    EXPECT_GT(standOut, 1000) << "letters much lighter than the ground";
  }
}

// From the last hero's fall to the end of the fade, every frame is as dark as
// the one before or darker: none flashes the lit scene as the fade begins.
TEST_F(HudPictures, GameOverNeverBrightensOnTheWayOut) {
  const DrawScene scene{SCENE_BUSIEST, 1, true};
  ASSERT_TRUE(PrepareDrawScene(scene, WIDTH, HEIGHT));
  Actor& hero = actors[0];
  hero.life = 0;
  hero.extraLives = 0;
  hero.state = STATE_DOWN;
  hero.stateTime = 3.0f;   // the defeat line shown in full
  gameStateTime = 4.0f;
  frameDelta = STEP_SECONDS;
  const auto brightness = [](const Picture& p) {
    int64_t sum = 0;
    for (int y = 0; y < HEIGHT; y += 5)
      for (int x = 0; x < WIDTH; x += 5) sum += p.Sum(x, y);
    return sum;
  };
  int64_t previous = -1;
  int frames = 0, fadeFrames = 0;
  while (frames < 1200 && !(gameState == GAME_STAGE_FADE_OUT && NextStepReachesBeyondTheRecord())) {
    stepEvents = StepEvents{};
    LoadStageForNextStep();
    GameStep();
    PlayStepEvents(stepEvents, STEP_EVENTS_ALL);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawStageFrame();
    const Picture p = Read();
    const int64_t now = brightness(p);
    if (frames == 0) Save(p, "game_over_defeat");
    if (gameState == GAME_STAGE_FADE_OUT && fadeFrames++ == 0) Save(p, "game_over_fade_first");
    if (previous >= 0) {
      // The actors still move a little; a lit frame among dark ones is twice as bright.
      const bool darkEnough = now <= previous + previous / 20 + 2000;
      EXPECT_TRUE(darkEnough) << "frame " << frames << ", state " << gameState << ": " << now << " after " << previous;
      if (!darkEnough) Save(p, "game_over_brighter");
    }
    previous = now;
    ++frames;
  }
  EndDrawScene();
  EXPECT_GT(fadeFrames, 50) << "the fade-out was reached and drawn";
}

// The enemy struck last shows its life beside the panel; once the screen is
// clear and the way goes on, the arrow points on.
TEST_F(HudPictures, EnemyBarAndGoOnArrow) {
  const Picture bar = Draw(2, [] {
    for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i) {
      if (!actors[i].active || actors[i].life <= 0) continue;
      actors[i].fullLife = actors[i].life * 2;   // half its life gone
      actors[0].lastVictim = i;
      actors[0].lastVictimTime = 0.5f;
      break;
    }
  });
  Save(bar, "enemy_bar_stage2");
  int red = 0, dark = 0;
  for (int x = 482; x < 572; ++x) {
    if (bar.R(x, 101) > 170 && bar.G(x, 101) < 90) ++red;
    if (bar.Brightest(x, 101) < 70) ++dark;
  }
  EXPECT_GE(red, 40) << "the half still filled";
  EXPECT_GE(dark, 40) << "the half gone";

  const Picture arrow = Draw(1, [] {
    // Every living enemy well ahead: the screen is clear and the camera may go on.
    for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i) {
      if (actors[i].active && actors[i].life > 0) actors[i].x = cameraX + 30.0f;
    }
    OverlayList list;
    frameDelta = 0.1f;
    for (int frame = 0; frame < 12; ++frame) BuildHud(&list);   // the screen has been clear a while
    frameDelta = 0.0f;
  });
  Save(arrow, "go_on_stage1");
  int yellow = 0;
  for (int y = 250; y < 290; ++y)
    for (int x = 515; x < 600; ++x)
      if (arrow.R(x, y) > 200 && arrow.G(x, y) > 170 && arrow.B(x, y) < 100) ++yellow;
  EXPECT_GT(yellow, 1200) << "the arrow";
}

// The title's lettering sits in the middle of the screen's width.
TEST_F(HudPictures, TitleIsCentred) {
  const DrawScene scene{SCENE_MENU, 0, true};
  ASSERT_TRUE(PrepareDrawScene(scene, WIDTH, HEIGHT));
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  DrawSceneFrame(scene);
  const Picture menu = Read();
  EndDrawScene();
  Save(menu, "menu0");
  // The gilded capitals are the only strongly yellow ink of the top band.
  int left = WIDTH, right = -1;
  for (int y = 428; y < 472; ++y)
    for (int x = 0; x < WIDTH; ++x)
      if (menu.R(x, y) > 150 && menu.G(x, y) > 110 && menu.B(x, y) < menu.G(x, y) / 2) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_LT(left, right);
  EXPECT_NEAR((left + right) / 2.0, WIDTH / 2.0, 6.0) << "ink from " << left << " to " << right;
}

// A hero knocked down at either edge of the picture lies wholly inside it:
// no pixel of him in the outermost columns, or under the life bar.
TEST_F(HudPictures, AHeroLyingAtTheEdgeIsSeenWhole) {
  struct Case {
    const char* name;
    float offset;   // from cameraX, just inside the camera's wall
    int facing;     // toward the blow; the body falls the other way
  } cases[] = {{"left", -3.69f, 2}, {"right", 3.69f, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static Case current;
    current = c;
    auto place = [] {
      Actor& hero = actors[0];
      hero.x = cameraX + current.offset;
      hero.facing = current.facing;
      hero.state = STATE_DOWN;
      hero.stateTime = 1.0f;   // lying still
      hero.life = 0;           // no life bar, nothing in front of him
      for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i) actors[i].active = false;
    };
    // The same panel with the hero out of sight.
    const Picture empty = Draw(1, [] {
      for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i) actors[i].active = false;
      actors[0].life = 0;
      actors[0].x = cameraX + 30.0f;
    });
    const Picture lying = Draw(1, place);
    Save(lying, std::string("lying_") + c.name);
    // Where the hero changed the picture, column by column.
    int first = WIDTH, last = -1;
    for (int y = 110; y < HEIGHT; ++y)
      for (int x = 0; x < WIDTH; ++x)
        if (std::abs(lying.Sum(x, y) - empty.Sum(x, y)) > 60) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
    ASSERT_LT(first, last) << "the hero is drawn";
    EXPECT_GE(first, 4);
    EXPECT_LE(last, 612) << "clear of the life bar's frame";
  }
}

}  // namespace
