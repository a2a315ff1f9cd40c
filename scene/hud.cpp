// The overlay of play. The layout is built first as a list of quads and texts
// (no GL), so that it can be checked headless; DrawHud then draws that list.
#include "scene/hud.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/actor.h"
#include "actors/combat.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "app/shared_assets.h"
#include "assets/font.h"
#include "flow/game_state.h"
#include "netplay/net_game.h"
#include "scene/camera.h"
#include "scene/frame.h"
#include "settings/settings.h"
#include "settings/texts.h"
#include "world/stage.h"

namespace {

constexpr int TEXTURE_BOTTLE_BIG = 40;      // entries of textureIds
constexpr int TEXTURE_BOTTLE_LITTLE = 41;
constexpr int TEXTURE_LIFE = 42;

constexpr float SCREEN_WIDTH = 640.0f;
constexpr float BIG_TEXT_MAX_WIDTH = 620.0f;
constexpr float BAR_BORDER = 2.0f;
constexpr float LIFE_BAR_BOTTOM = 115.0f;
constexpr float LIFE_BAR_TOP = 469.0f;       // full life reaches it
constexpr float PANEL_TEXT_LEFT = 71.0f;     // hero 2's texts start here
constexpr float PANEL_TEXT_RIGHT = 572.0f;   // hero 1's end here
constexpr float LIVES_Y = 47.0f;             // above the small bottles
constexpr float SCORE_Y = 70.0f;
constexpr float ENEMY_BAR_BOTTOM = 97.0f;
constexpr float ENEMY_BAR_TOP = 105.0f;
constexpr float ENEMY_BAR_WIDTH = 90.0f;
constexpr float PAUSE_LINE_Y = 114.0f;
constexpr float PAUSE_LINE_SCALE = 1.5f;
constexpr float PAUSE_BAND_BOTTOM = 106.0f;   // the band under the pause line, between the life bars
constexpr float PAUSE_BAND_TOP = 156.0f;
constexpr float PAUSE_BAND_LEFT = 26.0f;
constexpr float PAUSE_BAND_RIGHT = 614.0f;
constexpr float UNBLENDED_ALPHA_CUT = 0.5f;      // without blending: texels and items below it are not drawn
constexpr float UNBLENDED_SHADOW_OFFSET = 1.5f;  // units a text's shadow lies right and below, at scale 1

bool StageHasEnemies() {
  for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i)
    if (actors[i].active) return true;
  return false;
}

const char* Text(int index) {
  return texts[index] ? texts[index] : "";
}

OverlayItem* NewItem(OverlayList* list) {
  if (list->count >= HUD_ITEM_CAPACITY) return nullptr;
  OverlayItem* item = &list->items[list->count++];
  std::memset(item, 0, sizeof(*item));
  return item;
}

void AddQuad(OverlayList* list, unsigned int texture, float x0, float y0, float x1, float y1, float s0,
             float s1, float t0, float t1, float red, float green, float blue, float alpha) {
  OverlayItem* item = NewItem(list);
  if (!item) return;
  item->texture = texture;
  item->x0 = x0;
  item->y0 = y0;
  item->x1 = x1;
  item->y1 = y1;
  item->s0 = s0;
  item->s1 = s1;
  item->t0 = t0;
  item->t1 = t1;
  item->red = red;
  item->green = green;
  item->blue = blue;
  item->alpha = alpha;
}

void AddText(OverlayList* list, float x, float y, const char* text, float red, float green, float blue,
             float alpha) {
  OverlayItem* item = NewItem(list);
  if (!item) return;
  item->isText = true;
  item->x0 = x;
  item->y0 = y;
  item->red = red;
  item->green = green;
  item->blue = blue;
  item->alpha = alpha;
  std::snprintf(item->text, sizeof(item->text), "%s", text);
}

void AddCentredText(OverlayList* list, float y, const char* text, float red, float green, float blue,
                    float alpha) {
  const float width = static_cast<float>(FONT_GLYPH_ADVANCE * std::strlen(text));
  AddText(list, (SCREEN_WIDTH - width) / 2.0f, y, text, red, green, blue, alpha);
}

void AddPlain(OverlayList* list, float x0, float y0, float x1, float y1, float red, float green, float blue,
              float alpha) {
  AddQuad(list, 0, x0, y0, x1, y1, 0, 0, 0, 0, red, green, blue, alpha);
  if (list->count > 0) list->items[list->count - 1].untextured = true;
}

void AddTriangle(OverlayList* list, float x0, float y0, float x1, float y1, float x2, float y2, float red,
                 float green, float blue, float alpha) {
  AddPlain(list, x0, y0, x1, y1, red, green, blue, alpha);
  if (list->count == 0) return;
  OverlayItem* item = &list->items[list->count - 1];
  item->isTriangle = true;
  item->x2 = x2;
  item->y2 = y2;
}

float TextWidth(const char* text, float scale) {
  return static_cast<float>(FONT_GLYPH_ADVANCE * std::strlen(text)) * scale;
}

// Large text centred across the screen, made smaller when a language's words would not fit.
void AddBigText(OverlayList* list, float y, const char* text, float scale, float red, float green, float blue,
                float alpha) {
  const float widest = BIG_TEXT_MAX_WIDTH;
  if (*text && TextWidth(text, scale) > widest) scale = widest / TextWidth(text, 1.0f);
  AddText(list, (SCREEN_WIDTH - TextWidth(text, scale)) / 2.0f, y, text, red, green, blue, alpha);
  if (list->count > 0) list->items[list->count - 1].scale = scale;
}

// A frame, the dark trough inside it, and the part of it filled, left to right or bottom to top.
void AddBarFrame(OverlayList* list, float x0, float y0, float x1, float y1, float alpha) {
  const float f = fadeLevel;
  AddPlain(list, x0 - BAR_BORDER, y0 - BAR_BORDER, x1 + BAR_BORDER, y1 + BAR_BORDER, 0.0f, 0.0f, 0.0f,
           0.9f * alpha);
  AddPlain(list, x0, y0, x1, y1, 0.2f * f, 0.04f * f, 0.03f * f, 0.9f * alpha);
}

bool IsOut(const Actor& hero) {
  return hero.life <= 0 && hero.extraLives == 0;
}

// Hero 2 (slot 1) on the left, hero 1 (slot 0) on the right.
void AddPanel(OverlayList* list, const Actor& hero, bool left) {
  const float f = fadeLevel;
  float alpha = 1.0f;
  if (IsOut(hero) && hero.stateTime > 5.0f) alpha = 1.0f - 0.5f * (hero.stateTime - 5.0f);

  // The right-hand bottle is mirrored.
  if (left) {
    AddQuad(list, textureIds[TEXTURE_BOTTLE_BIG], 0, 0, 60, 104, 0.0f, 0.773437f, 0.652344f, 0.0f, f, f, f, alpha);
  } else {
    AddQuad(list, textureIds[TEXTURE_BOTTLE_BIG], 580, 0, 640, 104, 0.773437f, 0.0f, 0.652344f, 0.0f, f, f, f,
            alpha);
  }

  for (int i = 0; i < hero.potions; ++i) {
    const float x = left ? 71.0f + 21.0f * i : 557.0f - 21.0f * i;
    float bottleAlpha = alpha;
    // The bottle being drunk empties over the 0.4 s of drinking.
    if (hero.state == STATE_DRINK && i == hero.potions - 1) bottleAlpha = 1.0f - 2.5f * hero.stateTime;
    AddQuad(list, textureIds[TEXTURE_BOTTLE_LITTLE], x, 3, x + 13, 42, 0.0f, 0.8125f, 0.609375f, 0.0f, f, f, f,
            bottleAlpha);
  }

  // The life bar in a solid frame: readable over the brightest meadow and the darkest marsh.
  const float barX = left ? 9.0f : 618.0f;
  AddBarFrame(list, barX, LIFE_BAR_BOTTOM, barX + 13.0f, LIFE_BAR_TOP, alpha);
  if (hero.life > 0) {
    const float g = 1.0f - static_cast<float>(hero.life) / 150.0f;
    const float top = 469.0f - 360.0f * g;
    AddQuad(list, textureIds[TEXTURE_LIFE], barX, LIFE_BAR_BOTTOM, barX + 13, top, 0.0f, 1.0f, 1.0f, g, f, f, f,
            alpha);
  }

  // Score and lives beside the big bottle, at all times.
  char line[OVERLAY_TEXT_SIZE];
  std::snprintf(line, sizeof(line), "%d", static_cast<int>(hero.score));
  AddText(list, left ? PANEL_TEXT_LEFT : PANEL_TEXT_RIGHT - TextWidth(line, 1.0f), SCORE_Y, line, 1.0f * f,
          0.85f * f, 0.35f * f, alpha);
  const int lives = hero.extraLives > 0 ? static_cast<int>(hero.extraLives) : 0;
  std::snprintf(line, sizeof(line), "%s: %d", Text(TEXT_LIVES), lives);
  AddText(list, left ? PANEL_TEXT_LEFT : PANEL_TEXT_RIGHT - TextWidth(line, 1.0f), LIVES_Y, line, 0.9f * f,
          0.9f * f, 0.85f * f, alpha);

  // The enemy struck last: its life, for a short while after the blow.
  if (hero.lastVictim >= FIRST_ENEMY_SLOT && hero.lastVictim < ACTOR_COUNT) {
    const Actor& enemy = actors[hero.lastVictim];
    if (enemy.active) {
      const float shown = std::min(1.0f, (LAST_VICTIM_SECONDS - hero.lastVictimTime) / 0.3f);
      const float a = alpha * (shown > 0.0f ? shown : 0.0f);
      const float x0 = left ? PANEL_TEXT_LEFT : PANEL_TEXT_RIGHT - ENEMY_BAR_WIDTH;
      AddBarFrame(list, x0, ENEMY_BAR_BOTTOM, x0 + ENEMY_BAR_WIDTH, ENEMY_BAR_TOP, a);
      const float full = enemy.fullLife > 0 ? static_cast<float>(enemy.fullLife) : 1.0f;
      const float part = std::clamp(static_cast<float>(enemy.life) / full, 0.0f, 1.0f);
      if (part > 0.0f)
        AddPlain(list, x0, ENEMY_BAR_BOTTOM, x0 + ENEMY_BAR_WIDTH * part, ENEMY_BAR_TOP, 0.9f * f, 0.22f * f,
                 0.1f * f, a);
    }
  }
}

// A moment of its own: the scene darkened and a large line across it.
void AddMoment(OverlayList* list, const char* text, float alpha, bool defeat) {
  const float f = fadeLevel;
  // Without blending a veil would be a black screen.
  if (settings.highdetails) AddPlain(list, 0, 0, SCREEN_WIDTH, 480, 0, 0, 0, (defeat ? 0.55f : 0.35f) * alpha);
  if (defeat) {
    AddBigText(list, 226, text, 2.2f, 0.95f * f, 0.15f * f, 0.1f * f, alpha);
  } else {
    AddBigText(list, 226, text, 2.5f, 1.0f * f, 0.82f * f, 0.3f * f, alpha);
  }
}

void AddDefeat(OverlayList* list) {
  const Actor& hero1 = actors[0];
  const Actor& hero2 = actors[1];
  const Actor* last = nullptr;
  if (hero1.active && hero2.active) {
    if (IsOut(hero1) && IsOut(hero2)) last = hero1.stateTime < hero2.stateTime ? &hero1 : &hero2;
  } else if (hero1.active) {
    if (IsOut(hero1)) last = &hero1;
  } else if (hero2.active) {
    if (IsOut(hero2)) last = &hero2;
  } else if (gameState == GAME_STAGE_FADE_OUT || gameState == GAME_PLAY) {
    // The step that takes the last hero away is drawn before the fade-out
    // begins: still the defeat, or one lit frame flashes between the dark ones.
    AddMoment(list, Text(TEXT_DEFEAT), 1.0f, true);
    return;
  }
  if (last && last->stateTime > 2.0f) {
    const float alpha = last->stateTime < 2.8f ? (last->stateTime - 2.0f) / 0.8f : 1.0f;
    AddMoment(list, Text(TEXT_DEFEAT), alpha, true);
  }
}

// The stage's last enemy has fallen and a hero still stands: the stage, or on
// the last one the whole game, is won.
bool StageWon() {
  if (!actors[0].active && !actors[1].active) return false;
  if (gameState == GAME_STAGE_FADE_OUT) return !quitRequested && !StageHasEnemies();
  if (gameState != GAME_PLAY) return false;
  bool anyEnemy = false;
  for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i) {
    if (!actors[i].active) continue;
    if (actors[i].life > 0) return false;
    anyEnemy = true;
  }
  return anyEnemy;
}

void AddStageWon(OverlayList* list) {
  static float shownFor = 0.0f;   // only the eye reads it
  if (!StageWon()) {
    shownFor = 0.0f;
    return;
  }
  shownFor += frameDelta;
  const float alpha = std::min(1.0f, shownFor / 0.5f);
  AddMoment(list, ExtraText(stageNumber == LAST_STAGE ? EXTRA_VICTORY : EXTRA_STAGE_CLEARED), alpha, false);
}

void AddGoOnArrow(OverlayList* list) {
  static float clearFor = 0.0f;   // only the eye reads it
  if (!ScreenClearToGoOn()) {
    clearFor = 0.0f;
    return;
  }
  clearFor += frameDelta;
  if (clearFor < GO_ON_DELAY || std::fmod(clearFor - GO_ON_DELAY, 0.8f) > 0.5f) return;
  const float f = fadeLevel;
  // A dark outline under the yellow, so it reads on the meadow as in the marsh.
  AddPlain(list, 512, 255, 557, 285, 0, 0, 0, 0.85f);
  AddTriangle(list, 550, 308, 550, 232, 608, 270, 0, 0, 0, 0.85f);
  AddPlain(list, 515, 258, 556, 282, 1.0f * f, 0.85f * f, 0.2f * f, 1.0f);
  AddTriangle(list, 553, 300, 553, 240, 601, 270, 1.0f * f, 0.85f * f, 0.2f * f, 1.0f);
}

}  // namespace

// Between the two life bars at the window's sides.
constexpr float NETWORK_FIGURES_X = 34.0f;
constexpr size_t NETWORK_FIGURES_CHARACTERS = 46;
// A network game standing still for a partner: its lines across the middle,
// on a dark band so they read over any stage, whatever the fade.
constexpr size_t NETWORK_NOTICE_CHARACTERS = 48;
constexpr float NETWORK_NOTICE_TOP = 300.0f;
constexpr float NETWORK_NOTICE_LINE = 23.0f;

void AddNetworkNotice(OverlayList* list) {
  const std::vector<std::string> notice = NetworkGameNotice(NETWORK_NOTICE_CHARACTERS);
  if (notice.empty()) return;
  const float bottom = NETWORK_NOTICE_TOP - NETWORK_NOTICE_LINE * (notice.size() - 1) - 8.0f;
  AddPlain(list, 14.0f, bottom, SCREEN_WIDTH - 14.0f, NETWORK_NOTICE_TOP + 24.0f, 0, 0, 0, 0.7f);
  for (size_t k = 0; k < notice.size(); ++k)
    AddCentredText(list, NETWORK_NOTICE_TOP - NETWORK_NOTICE_LINE * k, notice[k].c_str(), 1.0f, 1.0f, 1.0f, 1.0f);
}

void BuildFps(OverlayList* list) {
  if (fpsSeconds >= 0.25f) {
    fpsValue = static_cast<float>(fpsFrames) / fpsSeconds;
    fpsFrames = 0;
    fpsSeconds = 0.0f;
  }
  char line[OVERLAY_TEXT_SIZE];
  std::snprintf(line, sizeof(line), "%.1f fps", fpsValue);
  AddText(list, 10, 450, line, 0.3f, 0.6f, 0.8f, 1.0f);
}

bool ScreenClearToGoOn() {
  if (gameState != GAME_PLAY || stage == nullptr) return false;
  if (cameraX >= static_cast<float>(stage->length) - 8.0f - 0.01f) return false;
  bool ahead = false;
  for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT; ++i) {
    const Actor& e = actors[i];
    if (!e.active || e.life <= 0) continue;
    if (e.x < cameraX + OPAQUE_DRAW_AHEAD) return false;
    ahead = true;
  }
  return ahead;
}

bool AdvanceQuitPrompt(FlowRecord& flow) {
  if (!flow.quitRequested) return false;
  flow.quitRequestTime += frameDelta;
  if (flow.gameState == GAME_PLAY && flow.quitRequestTime > 2.0f) flow.quitRequested = false;
  return flow.quitRequested;
}

void BuildHud(OverlayList* list) {
  list->count = 0;
  const float f = fadeLevel;

  if (actors[1].active) AddPanel(list, actors[1], true);
  if (actors[0].active) AddPanel(list, actors[0], false);

  if (gameStateTime < 4.0f && gameState != GAME_STAGE_FADE_OUT) {
    // A banner on a dark band, so it reads on the night stages too.
    const float alpha = gameStateTime < 3.2f ? 1.0f : (4.0f - gameStateTime) / 0.8f;
    if (settings.highdetails) AddPlain(list, 0, 196, SCREEN_WIDTH, 326, 0, 0, 0, 0.5f * alpha);
    char line[OVERLAY_TEXT_SIZE];
    std::snprintf(line, sizeof(line), "%s %d", Text(TEXT_STAGE), static_cast<int>(stageNumber));
    AddBigText(list, 258, line, 2.5f, 1.0f * f, 0.82f * f, 0.3f * f, alpha);
    if (stageNumber >= 1 && stageNumber <= LAST_STAGE)
      AddBigText(list, 210, ExtraText(EXTRA_STAGE_NAME1 + stageNumber - 1), 1.5f, 0.95f * f, 0.92f * f, 0.85f * f,
                 alpha);
  }

  AddGoOnArrow(list);
  AddStageWon(list);
  AddDefeat(list);

  if (quitRequested) AddCentredText(list, 240, Text(TEXT_QUIT_PROMPT), 0.75f * f, 0, 0, 0.8f);

  if (paused) {
    // Pale gold on a dark band: orange alone sank into the brown dirt.
    if (settings.highdetails) AddPlain(list, PAUSE_BAND_LEFT, PAUSE_BAND_BOTTOM, PAUSE_BAND_RIGHT, PAUSE_BAND_TOP, 0, 0, 0, 0.55f);
    AddBigText(list, PAUSE_LINE_Y, Text(TEXT_PAUSED), PAUSE_LINE_SCALE, 1.0f * f, 0.88f * f, 0.55f * f, 1.0f);
  }

  AddNetworkNotice(list);
  if (showFps) BuildFps(list);
  // A network game's figures under the frame counter, above the play's own lines.
  if (showFps) {
    const std::vector<std::string> figures = NetworkFigures(NETWORK_FIGURES_CHARACTERS);
    for (size_t k = 0; k < figures.size(); ++k)
      AddText(list, NETWORK_FIGURES_X, 430 - 20.0f * k, figures[k].c_str(), 0.3f, 0.6f, 0.8f, 1.0f);
  }
}

namespace {

void DrawItem(const OverlayItem& item) {
  if (item.isText) {
    if (item.scale > 0.0f && item.scale != 1.0f) {
      glPushMatrix();
      glTranslatef(item.x0, item.y0, 0.0f);
      glScalef(item.scale, item.scale, 1.0f);
      DrawText(0.0f, 0.0f, item.text, item.red, item.green, item.blue, item.alpha);
      glPopMatrix();
    } else {
      DrawText(item.x0, item.y0, item.text, item.red, item.green, item.blue, item.alpha);
    }
    return;
  }
  if (item.untextured) {
    glDisable(GL_TEXTURE_2D);
    glColor4f(item.red, item.green, item.blue, item.alpha);
    if (item.isTriangle) {
      glBegin(GL_TRIANGLES);
      glVertex2f(item.x0, item.y0);
      glVertex2f(item.x1, item.y1);
      glVertex2f(item.x2, item.y2);
    } else {
      glBegin(GL_QUADS);
      glVertex2f(item.x0, item.y1);
      glVertex2f(item.x0, item.y0);
      glVertex2f(item.x1, item.y0);
      glVertex2f(item.x1, item.y1);
    }
    glEnd();
    glEnable(GL_TEXTURE_2D);
    return;
  }
  glBindTexture(GL_TEXTURE_2D, item.texture);
  glColor4f(item.red, item.green, item.blue, item.alpha);
  glBegin(GL_QUADS);
  glTexCoord2f(item.s0, item.t1);
  glVertex2f(item.x0, item.y1);
  glTexCoord2f(item.s0, item.t0);
  glVertex2f(item.x0, item.y0);
  glTexCoord2f(item.s1, item.t0);
  glVertex2f(item.x1, item.y0);
  glTexCoord2f(item.s1, item.t1);
  glVertex2f(item.x1, item.y1);
  glEnd();
}

// Without blending, a texture's clear parts would be drawn as solid boxes
// (black behind every letter): the alpha test keeps only the letters and the
// bottles, each item is shown whole or not at all, and a text gets a dark
// shadow so that it reads on the meadow as on the marsh.
void DrawOverlayListUnblended(const OverlayList* list) {
  glAlphaFunc(GL_GREATER, UNBLENDED_ALPHA_CUT);
  glEnable(GL_ALPHA_TEST);
  for (int i = 0; i < list->count; ++i) {
    OverlayItem item = list->items[i];
    if (item.alpha < UNBLENDED_ALPHA_CUT) continue;   // mostly faded: gone
    item.alpha = 1.0f;
    if (item.isText) {
      OverlayItem shadow = item;
      const float scale = item.scale > 0.0f ? item.scale : 1.0f;
      shadow.x0 += UNBLENDED_SHADOW_OFFSET * scale;
      shadow.y0 -= UNBLENDED_SHADOW_OFFSET * scale;
      shadow.red = shadow.green = shadow.blue = 0.0f;
      DrawItem(shadow);
    }
    DrawItem(item);
  }
  glDisable(GL_ALPHA_TEST);
}

}  // namespace

void DrawOverlayList(const OverlayList* list) {
  for (int i = 0; i < list->count; ++i) DrawItem(list->items[i]);
}

void DrawHud() {
  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 640, 0, 480, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  if (settings.highdetails) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
  }

  static OverlayList list;   // too big for every frame's stack
  BuildHud(&list);
  if (settings.highdetails)
    DrawOverlayList(&list);
  else
    DrawOverlayListUnblended(&list);

  if (settings.highdetails) glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
}

void DrawFps() {
  OverlayList list;
  list.count = 0;
  BuildFps(&list);
  DrawOverlayList(&list);
}
