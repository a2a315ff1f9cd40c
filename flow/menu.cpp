// The title scene (ground, water, bottles, grass under a swaying camera) and
// the menu pages drawn over it with the bitmap font.
#include "flow/menu.h"

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/errors.h"
#include "app/frame_timer.h"
#include "app/screenshot.h"
#include "assets/font.h"
#include "assets/model_draw.h"
#include "assets/texture.h"
#include "flow/menu_page.h"
#include "flow/high_scores.h"
#include "flow/online_page.h"
#include "flow/options_page.h"
#include "netplay/net_text.h"
#include "scene/camera.h"
#include "scene/screen_area.h"
#include "settings/settings.h"
#include "settings/texts.h"

MenuScene* menuScene = nullptr;
float menuPulseTime = 0.0f;

const char* const MENU_MODEL_FILES[7] = {
    "models/menu/ground.dnm",      "models/menu/water.dnm",        "models/menu/bottle_left.dnm",
    "models/menu/bottle_right.dnm", "models/menu/grass_left.dnm",  "models/menu/grass_center.dnm",
    "models/menu/grass_right.dnm",
};

const char* const MENU_TEXTURE_FILES[MENU_TEXTURE_COUNT] = {
    "textures/menu/ground.bmp",     "textures/menu/water.bmp",    "textures/menu/bottle.bmp",
    "textures/menu/grass.bmp",      "textures/menu/background.bmp", "textures/menu/kestrune.bmp",
    "textures/menu/valdeny.bmp",    "textures/menu/team_logo.bmp", "textures/menu/bg2003.bmp",
};

namespace {

constexpr bool TEXTURE_HAS_ALPHA[MENU_TEXTURE_COUNT] = {false, false, false, true, false, true, true, true, true};
constexpr float WATER_LOOP = 15.0f;            // seconds; 10 key frames of 1.5 s
constexpr float WATER_FRAME_DURATION = 1.5f;   // seconds per key frame, whatever the file says
constexpr float TWO_PI = 6.283185f;
// Short enough to end before the logo at the bottom right (x 474).
// Short enough to end left of the standing bottle.
constexpr char CREDITS[] = "(c) 2026 Hollow Lantern\nhollowlantern.example";
// The title's lettering is set around the gap between its two quads, left of
// the quads' own middle: both move right by this, so the word is centred.
constexpr float TITLE_SHIFT = 32.0f;
// The main page's ten lines, high enough that the last stays clear of the bottles.
constexpr float MAIN_FIRST_LINE_Y = 373.0f;
constexpr float MAIN_LINE_SPACING = 23.0f;
// Where the other pages show what a network game waits for: under the title.
constexpr float NETWORK_LINE_Y = 402.0f;
constexpr float NETWORK_LINE_SPACING = 21.0f;
constexpr size_t NETWORK_LINE_CHARACTERS = 52;    // from x 10 to the right edge
constexpr size_t NETWORK_COLUMN_CHARACTERS = 22;  // from x 10 to the main page's items

const char* Text(int index) {
  return texts[index] ? texts[index] : "";
}

// The seven models in the order they are loaded.
Model* SceneModel(MenuScene* scene, int index) {
  Model* const models[7] = {&scene->ground,      &scene->water,       &scene->bottleLeft, &scene->bottleRight,
                            &scene->grassLeft,   &scene->grassCenter, &scene->grassRight};
  return models[index];
}

void AddText(OverlayList* list, float x, float y, const char* text, float red, float green, float blue,
             float alpha) {
  if (list->count >= HUD_ITEM_CAPACITY) return;
  OverlayItem* item = &list->items[list->count++];
  std::memset(item, 0, sizeof(*item));
  item->isText = true;
  item->x0 = x;
  item->y0 = y;
  item->red = red;
  item->green = green;
  item->blue = blue;
  item->alpha = alpha;
  std::snprintf(item->text, sizeof(item->text), "%s", text);
}

const char* PlayersItem() {
  return Text(settings.numplayers == 1 ? TEXT_MENU_ONE_PLAYER : TEXT_MENU_TWO_PLAYERS);
}

void SetMenuLights() {
  const GLfloat grey[] = {0.5f, 0.5f, 0.5f, 1.0f};
  const GLfloat position0[] = {-20.0f, 100.0f, -20.0f, 0.0f};
  const GLfloat position1[] = {-100.0f, 100.0f, 0.0f, 0.0f};
  for (GLenum light : {GL_LIGHT0, GL_LIGHT1}) {
    glLightfv(light, GL_AMBIENT, grey);
    glLightfv(light, GL_DIFFUSE, grey);
  }
  glLightfv(GL_LIGHT0, GL_POSITION, position0);
  glLightfv(GL_LIGHT1, GL_POSITION, position1);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHT1);
  glDisable(GL_LIGHT2);
  glDisable(GL_LIGHT3);
}

// Corners top-left, bottom-left, bottom-right, top-right, as (s, t) at (x, y).
void LogoQuad(unsigned int texture, float s0, float t0, float s1, float t1, float x0, float y0, float x1,
              float y1) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glBegin(GL_QUADS);
  glTexCoord2f(s0, t0);
  glVertex2f(x0, y1);
  glTexCoord2f(s0, t1);
  glVertex2f(x0, y0);
  glTexCoord2f(s1, t1);
  glVertex2f(x1, y0);
  glTexCoord2f(s1, t0);
  glVertex2f(x1, y1);
  glEnd();
}

}  // namespace

float MenuPulse(float pulseTime) {
  return pulseTime < 4.0f ? 0.5f + 0.125f * pulseTime : 1.0f - 0.125f * (pulseTime - 4.0f);
}

int MenuPagesForFade(float fade, int previousPage, int page, MenuPageDraw out[2]) {
  if (fade < 0.5f) {
    out[0] = {previousPage, 1.0f - 2.0f * fade};
  } else if (fade < 1.0f) {
    out[0] = {page, 2.0f * fade - 1.0f};
  } else {
    out[0] = {page, 1.0f};
  }
  return 1;
}

namespace {

constexpr float GLYPH_OVERHANG = 5.0f;   // a glyph's quad is 17 units wide, 5 more than its advance

// Where the main page's items start: the list centred across the screen. The
// widest line the list can show counts, whatever F2, F3 and F4 choose, so
// the list stands still while they change it; the Esc line starts a letter
// further left than the items.
float MainListLeft() {
  size_t widest = std::max(std::strlen(OptionsMenuItem()), std::strlen(OnlineMenuItem()));
  for (int text = TEXT_MENU_FIRST_LINE; text < TEXT_MENU_LINE19; ++text) widest = std::max(widest, std::strlen(Text(text)));
  const float advance = static_cast<float>(FONT_GLYPH_ADVANCE);
  const float items = advance * static_cast<float>(widest) + GLYPH_OVERHANG;
  const float esc = advance * static_cast<float>(std::strlen(Text(TEXT_MENU_LINE19))) + GLYPH_OVERHANG - advance;
  const float right = std::max(items, esc);   // from the items' left edge
  return std::floor(320.0f + advance / 2.0f - right / 2.0f);
}

}  // namespace

void BuildMenuPage(int page, float alpha, OverlayList* list) {
  const float f = fadeLevel;
  const float commonAlpha = 0.8f * alpha;
  switch (page) {
    case MENU_PAGE_MAIN: {
      const float a = alpha * MenuPulse(menuPulseTime);
      const int difficultyText = TEXT_MENU_EASY + (difficulty >= 0 && difficulty <= 2 ? difficulty : 1);
      const int joyText = TEXT_MENU_JOY_NONE + (settings.assignjoy >= 0 && settings.assignjoy <= 2 ? settings.assignjoy : 0);
      const int items[8] = {TEXT_MENU_FIRST_LINE, settings.numplayers == 1 ? TEXT_MENU_ONE_PLAYER : TEXT_MENU_TWO_PLAYERS,
                            difficultyText,      joyText,
                            TEXT_MENU_LINE16,    TEXT_MENU_LINE17,
                            TEXT_MENU_LINE18,    TEXT_MENU_LINE19};
      // The options (F8) and online (F9) items go before Esc, which moves down below them.
      auto lineY = [](int line) { return MAIN_FIRST_LINE_Y - MAIN_LINE_SPACING * static_cast<float>(line); };
      const float x = MainListLeft();
      for (int i = 0; i < 8; ++i) {
        // "Esc" is a letter longer than "F1": it starts one letter further left, so the items align.
        const float lineX = i == 7 ? x - FONT_GLYPH_ADVANCE : x;
        AddText(list, lineX, lineY(i == 7 ? 9 : i), Text(items[i]), f, f, 0.8f * f, a);
      }
      AddText(list, x, lineY(7), OptionsMenuItem(), f, f, 0.8f * f, a);
      AddText(list, x, lineY(8), OnlineMenuItem(), f, f, 0.8f * f, a);
      break;
    }
    case MENU_PAGE_START:
    case MENU_PAGE_COMPLETED:
      AddText(list, 10, 330, Text(page == MENU_PAGE_START ? TEXT_PAGE1 : TEXT_PAGE2), f, f, 0.8f * f, commonAlpha);
      break;
    case MENU_PAGE_INFO1:
    case MENU_PAGE_INFO2:
      AddText(list, 10, 395, Text(page == MENU_PAGE_INFO1 ? TEXT_PAGE4 : TEXT_PAGE5), f, f, 0.8f * f, commonAlpha);
      break;
    case MENU_PAGE_HIGH_SCORES: {
      char line[OVERLAY_TEXT_SIZE];
      const char* players = PlayersItem();
      // The players item starts with its key ("F2 ..."), which the heading leaves out.
      const char* playersName = std::strlen(players) >= 4 ? players + 4 : "";
      std::snprintf(line, sizeof(line), "%s - %s", Text(TEXT_HIGH_SCORES), playersName);
      AddText(list, 10, 395, line, f, f, 0.8f * f, commonAlpha);
      const int players2 = settings.numplayers == 1 ? 1 : 2;
      const HighScoreEntry* table = highScores[players2 - 1];
      for (int i = 0; i < HIGH_SCORE_COUNT; ++i) {
        std::snprintf(line, sizeof(line), "%d. %5d %s", i + 1, static_cast<int>(table[i].score), table[i].date);
        const bool highlight = i == newHighScoreIndex && newHighScoreTable == settings.numplayers;
        if (highlight) {
          AddText(list, 10, 349.0f - 23.0f * i, line, f, f, f, alpha);
        } else {
          AddText(list, 10, 349.0f - 23.0f * i, line, f, f, 0.8f * f, commonAlpha);
        }
      }
      break;
    }
    case MENU_PAGE_OPTIONS:
      BuildOptionsPage(alpha, list);
      break;
    case MENU_PAGE_ONLINE:
      BuildOnlinePage(alpha, list);   // with the network game's line in its own place
      return;
    default:
      return;
  }
  // A long line goes on below: on the main page in the column left of its items.
  const std::string network = NetworkGameLine();
  const std::vector<std::string> first = WrapNetLine(network, NETWORK_LINE_CHARACTERS);
  if (first.empty()) return;
  AddText(list, 10, NETWORK_LINE_Y, first[0].c_str(), f, f, f, alpha);
  const bool mainPage = menuPage == MENU_PAGE_MAIN;
  const std::string rest = network.substr(std::min(network.size(), first[0].size() + 1));
  const std::vector<std::string> more =
      WrapNetLine(rest, mainPage ? NETWORK_COLUMN_CHARACTERS : NETWORK_LINE_CHARACTERS);
  for (size_t k = 0; k < more.size(); ++k) {
    const float y =
        mainPage ? MAIN_FIRST_LINE_Y - MAIN_LINE_SPACING * k : NETWORK_LINE_Y - NETWORK_LINE_SPACING * (k + 1);
    AddText(list, 10, y, more[k].c_str(), f, f, f, alpha);
  }
}

void LoadMenuScene() {
  MenuScene* scene = static_cast<MenuScene*>(std::calloc(1, sizeof(MenuScene)));
  if (!scene) FatalErrorF(Text(TEXT_MODEL_LOAD_FAILED), MENU_MODEL_FILES[0]);
  scene->waterTime = 0.0f;
  scene->swayAngle = 0.0f;

  for (int i = 0; i < 7; ++i) {
    if (!LoadModel(MENU_MODEL_FILES[i], SceneModel(scene, i))) {
      for (int k = i - 1; k >= 0; --k) FreeModel(SceneModel(scene, k));
      std::free(scene);
      FatalErrorF(Text(TEXT_MODEL_LOAD_FAILED), MENU_MODEL_FILES[i]);
    }
    // The water's loop is 15 s long however its file was timed.
    if (i == 1 && scene->water.animationCount > 0) scene->water.animations[0].frameDuration = WATER_FRAME_DURATION;
  }

  for (int slot = 0; slot < MENU_TEXTURE_COUNT; ++slot) {
    if (!LoadTexture(MENU_TEXTURE_FILES[slot], &scene->textures[slot], TEXTURE_HAS_ALPHA[slot])) {
      for (int k = slot - 1; k >= 0; --k) FreeTexture(&scene->textures[k]);
      for (int k = 6; k >= 0; --k) FreeModel(SceneModel(scene, k));
      std::free(scene);
      FatalErrorF2(Text(TEXT_TEXTURE_LOAD_FAILED), MENU_TEXTURE_FILES[slot], SDL_GetError());
    }
  }
  menuScene = scene;

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(30.0, 4.0 / 3.0, 1.8, 7.0);
  glMatrixMode(GL_MODELVIEW);
  SetMenuLights();
}

void FreeMenuScene() {
  if (!menuScene) return;
  for (unsigned int& texture : menuScene->textures) FreeTexture(&texture);
  for (int k = 6; k >= 0; --k) FreeModel(SceneModel(menuScene, k));
  std::free(menuScene);
  menuScene = nullptr;
}

void DrawMenuScene() {
  MenuScene* scene = menuScene;
  if (!scene) return;
  const float f = fadeLevel;

  scene->waterTime += frameDelta;
  while (scene->waterTime >= WATER_LOOP) scene->waterTime -= WATER_LOOP;
  scene->swayAngle += frameDelta / 1.5f;
  while (scene->swayAngle >= TWO_PI) scene->swayAngle -= TWO_PI;

  ClearScreenBars();
  glClear(GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  const double s = 0.01 * std::sin(scene->swayAngle);
  gluLookAt(-4.5, 0.4 - s, 0.5 + 5 * s, 0, -s, 0.5 + s, 0, 1, 0);
  const GLfloat position0[] = {-20.0f, 100.0f, -20.0f, 0.0f};
  const GLfloat position1[] = {-100.0f, 100.0f, 0.0f, 0.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, position0);
  glLightfv(GL_LIGHT1, GL_POSITION, position1);

  // Backdrop in the plane x = 0, behind the still life.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glBindTexture(GL_TEXTURE_2D, scene->textures[MENU_TEXTURE_BACKGROUND]);
  glColor3f(f, f, f);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex3f(0, 1.2f, -1.15f);
  glTexCoord2f(0, 1);
  glVertex3f(0, -0.9f, -1.15f);
  glTexCoord2f(1, 1);
  glVertex3f(0, -0.9f, 2.15f);
  glTexCoord2f(1, 0);
  glVertex3f(0, 1.2f, 2.15f);
  glEnd();
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);

  DrawModelFrame(&scene->ground, scene->textures[MENU_TEXTURE_GROUND], 0, 0);
  DrawModelFrame(&scene->bottleLeft, scene->textures[MENU_TEXTURE_BOTTLE], 0, 0);
  DrawModelFrame(&scene->bottleRight, scene->textures[MENU_TEXTURE_BOTTLE], 0, 0);

  glDepthMask(GL_FALSE);
  if (settings.highdetails) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    DrawModelFrame(&scene->grassRight, scene->textures[MENU_TEXTURE_GRASS], 0, 0);
    DrawModelFrame(&scene->grassCenter, scene->textures[MENU_TEXTURE_GRASS], 0, 0);
    DrawModelFrame(&scene->grassLeft, scene->textures[MENU_TEXTURE_GRASS], 0, 0);
  }

  const GLfloat waterDiffuse[] = {0.8f, 0.8f, 0.8f, 0.6f};
  const GLfloat plainDiffuse[] = {0.8f, 0.8f, 0.8f, 1.0f};
  glMaterialfv(GL_FRONT, GL_DIFFUSE, waterDiffuse);
  DrawModelAnimated(&scene->water, scene->textures[MENU_TEXTURE_WATER], 0, scene->waterTime);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, plainDiffuse);
  if (settings.highdetails) glDisable(GL_BLEND);

  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 640, 0, 480, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  // The logos and texts are blended in every detail setting.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);

  glColor4f(f, f, f, 0.9f);
  LogoQuad(scene->textures[MENU_TEXTURE_TITLE_LEFT], 0, 0.003906f, 0.957031f, 0.8125f, 7 + TITLE_SHIFT, 425,
           251 + TITLE_SHIFT, 475);
  LogoQuad(scene->textures[MENU_TEXTURE_TITLE_RIGHT], 0.011718f, 0.027344f, 0.953125f, 0.796875f, 278 + TITLE_SHIFT, 425,
           518 + TITLE_SHIFT, 475);
  LogoQuad(scene->textures[MENU_TEXTURE_TEAM_LOGO], 0.0625f, 0.046875f, 0.773437f, 0.757812f, 8, 6, 99, 97);
  LogoQuad(scene->textures[MENU_TEXTURE_LOGO], 0, 0, 0.589844f, 0.578125f, 474, 12, 625, 86);

  DrawText(105, 33, CREDITS, 0.3f * f, 0.6f * f, 0.8f * f, 0.9f);
}

void DrawMenuPage(int page, float alpha) {
  static OverlayList list;   // too big for every frame's stack
  list.count = 0;
  BuildMenuPage(page, alpha, &list);
  DrawOverlayList(&list);
}

void DrawMenuFrame() {
  menuPulseTime += frameDelta;
  while (menuPulseTime >= 8.0f) menuPulseTime -= 8.0f;
  if (menuPageFade < 1.0f) menuPageFade += frameDelta;

  if (!menuScene) {
    // Nothing loaded to draw over: show a black frame rather than pop a matrix never pushed.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SwapFrameBuffers();
    return;
  }
  DrawMenuScene();
  MenuPageDraw pages[2];
  const int count = MenuPagesForFade(menuPageFade, previousMenuPage, menuPage, pages);
  for (int i = 0; i < count; ++i) DrawMenuPage(pages[i].page, pages[i].alpha);
  if (showFps) DrawFps();

  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
  SwapFrameBuffers();   // the swap, with any pending screenshot taken first
}

void EnterMenu(const GameScore& score) {
  menuPulseTime = 0.0f;
  LoadMenuScene();
  ReadAndRecordHighScores(score);
}

void LeaveMenu() {
  StoreHighScores();
  FreeMenuScene();
}
