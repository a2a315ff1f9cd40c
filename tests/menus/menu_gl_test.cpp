// The title scene in a real GL window (Xvfb + Mesa), drawn from the generated
// data folder: loading, the water's timing, the composition, the pages, and
// the menu's entry and exit with the high-score file. Pictures of the main
// and high-score pages in both languages land in the build folder.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "tests/assets/gl_window.h"
#include "actors/actor.h"
#include "app/frame_timer.h"
#include "app/shared_assets.h"
#include "assets/font.h"
#include "assets/texture.h"
#include "flow/game_state.h"
#include "flow/high_scores.h"
#include "flow/menu.h"
#include "flow/online_page.h"
#include "flow/options_page.h"
#include "scene/camera.h"
#include "settings/settings.h"
#include "settings/texts.h"
#include "netplay/net_text.h"
#include "tests/menus/fake_net_game.h"

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;

bool OpenWindow() { return OpenGlWindow(WIDTH, HEIGHT); }

// What start-up sets once for the whole run.
void StartUpGlState() {
  SetRunGlState();
  glViewport(0, 0, WIDTH, HEIGHT);
  glMateriali(GL_FRONT, GL_SHININESS, 128);
  const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1.0f};
  const GLfloat diffuse[] = {0.8f, 0.8f, 0.8f, 1.0f};
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

using Picture = std::vector<uint8_t>;   // RGB, bottom row first

Picture ReadPicture() {
  Picture rgb(WIDTH * HEIGHT * 3);
  glFinish();
  glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  return rgb;
}

const uint8_t* PixelAt(const Picture& picture, int x, int y) { return &picture[(y * WIDTH + x) * 3]; }

bool SavePicture(const Picture& rgb, const std::string& path) {
  SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, WIDTH, HEIGHT, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
  if (!surface) return false;
  for (int y = 0; y < HEIGHT; ++y) {
    std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch,
                &rgb[static_cast<size_t>(HEIGHT - 1 - y) * WIDTH * 3], WIDTH * 3);
  }
  const bool saved = SDL_SaveBMP(surface, path.c_str()) == 0;
  SDL_FreeSurface(surface);
  return saved;
}

class TitleScene : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("DUNMARROW_BIN_DIR");
    if (!bin || !HaveDisplay()) GTEST_SKIP() << "needs a display and the data folder";
    ASSERT_TRUE(OpenWindow()) << SDL_GetError();
    ASSERT_EQ(chdir(bin), 0);
    StartUpGlState();
    if (!fontListBase) BuildFont();
    UseLanguage("English");
    char pattern[] = "/tmp/dm_menu_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    cfgPath = folder + "/Dunmarrow.cfg";
    settingsPath = &cfgPath[0];
    settings = Settings();
    fadeLevel = 1.0f;
    frameDelta = 0.02f;
    playTime = 0.0f;
    showFps = false;
    menuPage = previousMenuPage = MENU_PAGE_MAIN;
    menuPageFade = 1.0f;
  }
  void TearDown() override {
    FreeMenuScene();
    settingsPath = nullptr;
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  void UseLanguage(const std::string& language) {
    ASSERT_TRUE(LoadTexts(("texts/" + language + ".lng").c_str()));
    FreeTexture(&textureIds[FONT_TEXTURE_INDEX]);
    ASSERT_TRUE(LoadTexture(("texts/" + language + "_font.bmp").c_str(), &textureIds[FONT_TEXTURE_INDEX], true));
  }
  // One menu frame as DrawMenuFrame draws it, read back before the swap.
  Picture DrawFrame(int page) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawMenuScene();
    DrawMenuPage(page, 1.0f);
    Picture picture = ReadPicture();
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    SDL_GL_SwapBuffers();
    return picture;
  }
  std::string folder, cfgPath;
};

int DifferentPixels(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = PixelAt(a, x, y);
      const uint8_t* q = PixelAt(b, x, y);
      if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30) ++count;
    }
  }
  return count;
}

TEST_F(TitleScene, LoadsEverythingWithTheWaterOnA15SecondLoop) {
  LoadMenuScene();
  ASSERT_NE(menuScene, nullptr);
  EXPECT_FLOAT_EQ(menuScene->waterTime, 0.0f);
  EXPECT_FLOAT_EQ(menuScene->swayAngle, 0.0f);
  ASSERT_GE(menuScene->water.animationCount, 1);
  EXPECT_FLOAT_EQ(menuScene->water.animations[0].frameDuration, 1.5f);
  EXPECT_EQ(menuScene->water.animations[0].frameCount, 10);
  for (int slot = 0; slot < MENU_TEXTURE_COUNT; ++slot) EXPECT_NE(menuScene->textures[slot], 0u) << slot;
  FreeMenuScene();
  EXPECT_EQ(menuScene, nullptr);
  FreeMenuScene();   // nothing loaded: nothing to do
}

TEST_F(TitleScene, StillLifeFillsTheViewAndTheLogosShow) {
  LoadMenuScene();
  const Picture empty = DrawFrame(-1);
  // Everything below the backdrop's top edge (y 399) is scene, not clear colour.
  int black = 0;
  for (int y = 0; y < 395; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      const uint8_t* p = PixelAt(empty, x, y);
      if (p[0] + p[1] + p[2] < 6) ++black;
    }
  }
  EXPECT_LT(black, WIDTH * 395 / 100) << "more than 1% of the view is empty";
  // The title's gilded letters: warm, bright pixels inside its quads.
  int gold = 0;
  for (int y = 425; y < 475; ++y) {
    for (int x = 39; x < 550; ++x) {
      const uint8_t* p = PixelAt(empty, x, y);
      if (p[0] > 150 && p[0] > p[2] + 60 && p[1] > p[2]) ++gold;
    }
  }
  EXPECT_GT(gold, 1500);
}

// The two title quads (x 39..283 and 310..550) stand 27 pixels apart; lettering that leaves that hole
// between two of its letters reads as two words unless every gap is as wide.
TEST_F(TitleScene, TheTitleReadsAsOneWord) {
  LoadMenuScene();
  const Picture empty = DrawFrame(-1);
  std::vector<bool> inked(WIDTH, false);
  for (int x = 39; x < 550; ++x)
    for (int y = 425; y < 475 && !inked[x]; ++y) {
      const uint8_t* p = PixelAt(empty, x, y);
      inked[x] = p[0] > 150 && p[0] > p[2] + 60 && p[1] > p[2];
    }
  std::vector<int> gaps;   // empty columns between two inked ones
  int last = -1;
  for (int x = 39; x < 550; ++x) {
    if (!inked[x]) continue;
    if (last >= 0 && x - last > 1) gaps.push_back(x - last - 1);
    last = x;
  }
  ASSERT_GE(gaps.size(), 4u) << "the title's letters";
  std::vector<int> sorted = gaps;
  std::sort(sorted.begin(), sorted.end());
  const int median = sorted[sorted.size() / 2];
  EXPECT_LE(sorted.back(), median * 3 / 2) << "widest gap " << sorted.back() << ", typical " << median;
}

// The pages' text reaches down to row 140 of the window (the last rows of the
// information and high-score pages); the still life keeps below it, so no
// text is read across a bottle whichever way the camera sways.
TEST_F(TitleScene, TheBottlesStayBelowThePagesText) {
  constexpr double LOWEST_TEXT_ROW = 140.0;
  LoadMenuScene();
  GLdouble projection[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  const GLint viewport[4] = {0, 0, WIDTH, HEIGHT};
  double highest = -1e9;
  for (double sway : {-0.01, 0.0, 0.01}) {
    // The camera of DrawMenuScene at the ends and the middle of its sway.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(-4.5, 0.4 - sway, 0.5 + 5 * sway, 0, -sway, 0.5 + sway, 0, 1, 0);
    GLdouble modelView[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    for (const Model* bottle : {&menuScene->bottleLeft, &menuScene->bottleRight}) {
      ASSERT_GE(bottle->animationCount, 1);
      ASSERT_GE(bottle->animations[0].frameCount, 1);
      const float* p = bottle->animations[0].frames[0].positions;
      for (int v = 0; v < bottle->vertexCount; ++v) {
        GLdouble x, y, z;
        // File axes are z up; the game sends (x, z, y) to GL.
        ASSERT_TRUE(gluProject(p[3 * v], p[3 * v + 2], p[3 * v + 1], modelView, projection, viewport, &x, &y, &z));
        highest = std::max(highest, y);
      }
    }
  }
  glLoadIdentity();
  EXPECT_LT(highest, LOWEST_TEXT_ROW);
}

TEST_F(TitleScene, GrassOnlyInHighDetail) {
  LoadMenuScene();
  settings.highdetails = true;
  const Picture high = DrawFrame(-1);
  settings.highdetails = false;
  const Picture low = DrawFrame(-1);
  // The logos and credits are blended in both, so only the scene differs.
  EXPECT_GT(DifferentPixels(high, low, 0, 0, WIDTH, 400), 500);
  EXPECT_EQ(DifferentPixels(high, low, 39, 425, 550, 475), 0);
}

TEST_F(TitleScene, PagesDrawOverTheSceneInBothLanguages) {
  LoadMenuScene();
  SetDefaultHighScores();
  highScores[0][0].score = 1234;
  newHighScoreIndex = 0;
  newHighScoreTable = 1;
  // The scene without a page: the water moves, so compare at the same clock.
  for (const char* language : {"English", "Cestina"}) {
    UseLanguage(language);
    struct Shot {
      int page;
      const char* name;
      int x0, y0, x1, y1;   // where the page's text must show
    };
    for (const Shot& shot : {Shot{MENU_PAGE_MAIN, "main", 278, 189, 520, 370},
                             Shot{MENU_PAGE_HIGH_SCORES, "scores", 10, 188, 360, 415}}) {
      menuScene->waterTime = 3.0f;
      menuScene->swayAngle = 1.0f;
      frameDelta = 0.0f;
      const Picture bare = DrawFrame(-1);
      const Picture page = DrawFrame(shot.page);
      EXPECT_GT(DifferentPixels(bare, page, shot.x0, shot.y0, shot.x1, shot.y1), 400) << language << " " << shot.name;
      // Nothing of the page outside its text block.
      EXPECT_EQ(DifferentPixels(bare, page, 0, 0, WIDTH, 150), 0) << language << " " << shot.name;
      const std::string path = std::string(MENU_SHOT_DIR) + "/menu_" + shot.name + "_" + language + ".bmp";
      EXPECT_TRUE(SavePicture(page, path)) << path;
    }
  }
  UseLanguage("English");
}

// Every section of the options page, in both languages, keeps above the
// still life's bottles and the logos, and the main page's list is centred.
TEST_F(TitleScene, OptionsAndMainPagesKeepClearOfTheBottlesAndSitCentred) {
  constexpr int LOWEST_TEXT_ROW = 140;   // the bottles reach up to here (see above)
  LoadMenuScene();
  for (const char* language : {"English", "Cestina"}) {
    UseLanguage(language);
    optionsPage = OptionsPageState{};
    optionsPage.language = language;
    struct Shot {
      int page;
      int section;
      const char* name;
    };
    for (const Shot& shot : {Shot{MENU_PAGE_OPTIONS, OPTIONS_GENERAL, "options"},
                             Shot{MENU_PAGE_OPTIONS, OPTIONS_PLAYER1, "options_player1"},
                             Shot{MENU_PAGE_OPTIONS, OPTIONS_PLAYER2, "options_player2"},
                             Shot{MENU_PAGE_MAIN, OPTIONS_GENERAL, "main"}}) {
      SCOPED_TRACE(std::string(language) + " " + shot.name);
      optionsPage.section = shot.section;
      optionsPage.row = 0;
      menuScene->waterTime = 3.0f;
      menuScene->swayAngle = 1.0f;
      frameDelta = 0.0f;
      const Picture bare = DrawFrame(-1);
      const Picture page = DrawFrame(shot.page);
      const std::string path = std::string(MENU_SHOT_DIR) + "/menu_" + shot.name + "_" + language + ".bmp";
      EXPECT_TRUE(SavePicture(page, path)) << path;
      EXPECT_EQ(DifferentPixels(bare, page, 0, 0, WIDTH, LOWEST_TEXT_ROW), 0) << "text down among the bottles";
      if (shot.page != MENU_PAGE_MAIN) continue;
      // The list's ink, from its leftmost to its rightmost column, about the middle.
      int left = WIDTH, right = -1;
      for (int y = LOWEST_TEXT_ROW; y < 400; ++y)
        for (int x = 0; x < WIDTH; ++x)
          if (DifferentPixels(bare, page, x, y, x + 1, y + 1) > 0) {
            left = std::min(left, x);
            right = std::max(right, x);
          }
      ASSERT_LT(left, right);
      EXPECT_NEAR((left + right) / 2.0, WIDTH / 2.0, 12.0) << "ink from " << left << " to " << right;
    }
  }
  optionsPage = OptionsPageState{};
  UseLanguage("English");
}

// The online page with games found and a wait under way, in both languages;
// its texts keep above the still life's bottles and the logos.
TEST_F(TitleScene, OnlinePageDrawsInBothLanguages) {
  LoadMenuScene();
  UseFakeNetGame();
  fakeNetGame.phase = NET_GAME_WAITING;
  fakeNetGame.status = "Joining 127.0.1.20:27461 - Esc cancels";
  for (const char* language : {"English", "Cestina"}) {
    UseLanguage(language);
    onlinePage = OnlinePageState{};
    std::snprintf(settings.language, sizeof settings.language, "%s", language);
    onlinePage.address = "127.0.1.20";
    onlinePage.looked = true;
    const char* const names[] = {"cellar", "kestrel-laptop"};
    for (int i = 0; i < 2; ++i) {
      DiscoveredGame game;
      game.address = "127.0.1." + std::to_string(20 + i);
      game.answer = DiscoveryAnswer{};
      game.answer.gamePort = NET_DEFAULT_PORT;
      std::snprintf(game.answer.version, sizeof game.answer.version, "%s", i == 0 ? DUNMARROW_VERSION : "0.9.0");
      std::snprintf(game.answer.name, sizeof game.answer.name, "%s", names[i]);
      onlinePage.games.push_back(game);
    }
    onlinePage.row = ONLINE_ROW_FIRST_GAME;
    menuScene->waterTime = 3.0f;
    menuScene->swayAngle = 1.0f;
    frameDelta = 0.0f;
    const Picture bare = DrawFrame(-1);
    const Picture page = DrawFrame(MENU_PAGE_ONLINE);
    EXPECT_GT(DifferentPixels(bare, page, 10, 250, 600, 420), 2000) << language;
    EXPECT_EQ(DifferentPixels(bare, page, 0, 0, WIDTH, 150), 0) << language;
    const std::string path = std::string(MENU_SHOT_DIR) + "/menu_online_" + language + ".bmp";
    EXPECT_TRUE(SavePicture(page, path)) << path;
  }
  onlinePage = OnlinePageState{};
  settings = Settings();
  UseLanguage("English");
}

// What a watcher is told when it is turned away or let go, as the menu's
// network line shows it after the attempt, in both languages: wrapped inside
// the window, clear of the menu's items.
TEST_F(TitleScene, AWatchersRefusalAndLetGoFitTheMenuInBothLanguages) {
  LoadMenuScene();
  UseFakeNetGame();
  for (const char* language : {"English", "Cestina"}) {
    UseLanguage(language);
    for (const NetSayingId id : {NET_SAY_WATCHERS_FULL, NET_SAY_WATCHER_BEHIND}) {
      SCOPED_TRACE(std::string(language) + " saying " + std::to_string(id));
      // The scene at the same clock in both, so that only the line differs (rows from the bottom).
      frameDelta = 0.0f;
      fakeNetGame.message.clear();
      menuScene->waterTime = 3.0f;
      menuScene->swayAngle = 1.0f;
      const Picture bare = DrawFrame(MENU_PAGE_MAIN);
      fakeNetGame.message = NetSayingText(Saying(id));
      ASSERT_FALSE(fakeNetGame.message.empty());
      menuScene->waterTime = 3.0f;
      menuScene->swayAngle = 1.0f;
      const Picture said = DrawFrame(MENU_PAGE_MAIN);
      EXPECT_GT(DifferentPixels(bare, said, 0, 360, WIDTH, 425), 300) << fakeNetGame.message;
      EXPECT_EQ(DifferentPixels(bare, said, WIDTH - 8, 0, WIDTH, HEIGHT), 0) << "past the right edge";
      EXPECT_EQ(DifferentPixels(bare, said, 0, 0, WIDTH, 150), 0) << "down among the bottles";
      const std::string path =
          std::string(MENU_SHOT_DIR) + "/menu_watcher_" + std::to_string(id) + "_" + language + ".bmp";
      EXPECT_TRUE(SavePicture(said, path)) << path;
    }
  }
  fakeNetGame = FakeNetGame{};
  UseLanguage("English");
}

TEST_F(TitleScene, MenuFrameAdvancesTheClocksAndRestoresTheState) {
  EnterMenu(CurrentGameScore(game));
  ASSERT_NE(menuScene, nullptr);
  EXPECT_FLOAT_EQ(menuPulseTime, 0.0f);
  frameDelta = 0.05f;
  menuPulseTime = 7.98f;
  menuPageFade = 0.5f;
  for (int i = 0; i < 300; ++i) DrawMenuFrame();   // 15 s: the water clock wraps once
  EXPECT_NEAR(menuScene->waterTime, 0.0f, 0.01f);
  EXPECT_NEAR(menuPulseTime, 7.98f + 15.0f - 16.0f, 0.01f);
  EXPECT_GE(menuPageFade, 1.0f);
  EXPECT_LT(menuPageFade, 1.05f);
  // Back to the 3D state the scene set up: the projection pushed by the scene is popped.
  GLint depth = 0;
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  LeaveMenu();
  EXPECT_EQ(menuScene, nullptr);
}

TEST_F(TitleScene, GamePlayedThenMenuLeftKeepsTheRow) {
  std::memset(actors, 0, sizeof(Actor) * 2);
  actors[0].active = true;
  actors[0].life = 100;
  actors[0].score = 1450;   // 1550 in all: row 1 of the defaults
  playTime = 30.0f;
  EnterMenu(CurrentGameScore(game));
  EXPECT_EQ(newHighScoreIndex, 1);
  EXPECT_EQ(newHighScoreTable, 1);
  LeaveMenu();
  ASSERT_TRUE(std::filesystem::exists(HighScorePath()));
  EXPECT_EQ(std::filesystem::file_size(HighScorePath()), 368u);
  playTime = 0.0f;
  EnterMenu(CurrentGameScore(game));
  EXPECT_EQ(highScores[0][1].score, 1550);
  EXPECT_EQ(newHighScoreIndex, -1);
  LeaveMenu();
}

// A damaged data folder ends the program with the file's name in the message.
TEST_F(TitleScene, MissingFileIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* removed;
  };
  for (const Case c : {Case{"models/menu/water.dnm"}, Case{"models/menu/grass_right.dnm"},
                       Case{"textures/menu/kestrune_a.bmp"}, Case{"textures/menu/bg2003.bmp"}}) {
    const std::string data = folder + "/data";
    std::filesystem::remove_all(data);
    for (const char* sub : {"models/menu", "textures/menu"}) {
      std::filesystem::create_directories(data + "/" + sub);
      std::filesystem::copy(sub, data + "/" + sub, std::filesystem::copy_options::recursive);
    }
    std::filesystem::remove(data + "/" + c.removed);
    const std::string bin = std::filesystem::current_path();
    ASSERT_EQ(chdir(data.c_str()), 0);
    // A companion's failure names the bitmap it belongs to.
    std::string named = c.removed;
    const size_t companion = named.find("_a.bmp");
    if (companion != std::string::npos) named = named.substr(0, companion) + ".bmp";
    EXPECT_EXIT(LoadMenuScene(), ::testing::ExitedWithCode(1), named) << c.removed;
    ASSERT_EQ(chdir(bin.c_str()), 0);
    EXPECT_EQ(menuScene, nullptr);
  }
}

}  // namespace
