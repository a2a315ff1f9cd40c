// The overlay of play. The layout is built first as a list of quads and texts
// (no GL), so that it can be checked headless; DrawHud then draws that list.
#include "scene/hud.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "actors/actor.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "app/shared_assets.h"
#include "assets/font.h"
#include "flow/game_state.h"
#include "scene/camera.h"
#include "settings/settings.h"
#include "settings/texts.h"

namespace {

constexpr int TEXTURE_BOTTLE_BIG = 40;      // entries of textureIds
constexpr int TEXTURE_BOTTLE_LITTLE = 41;
constexpr int TEXTURE_LIFE = 42;

constexpr float SCREEN_WIDTH = 640.0f;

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

  if (hero.life > 0) {
    const float g = 1.0f - static_cast<float>(hero.life) / 150.0f;
    const float top = 469.0f - 360.0f * g;
    const float x = left ? 9.0f : 618.0f;
    AddQuad(list, textureIds[TEXTURE_LIFE], x, 115, x + 13, top, 0.0f, 1.0f, 1.0f, g, f, f, f, 0.3f);
  }

  if (hero.invulnerable) {
    char line[OVERLAY_TEXT_SIZE];
    std::snprintf(line, sizeof(line), "%s: %d", Text(TEXT_LIVES), static_cast<int>(hero.extraLives));
    const float x = left ? 50.0f : 590.0f - static_cast<float>(FONT_GLYPH_ADVANCE * std::strlen(line));
    AddText(list, x, 50, line, 0.65f * f, 0.65f * f, 0.6f * f, 3.0f - hero.invulnerableTime);
  }
}

void AddDefeat(OverlayList* list) {
  const float f = fadeLevel;
  const Actor& hero1 = actors[0];
  const Actor& hero2 = actors[1];
  const Actor* last = nullptr;
  if (hero1.active && hero2.active) {
    if (IsOut(hero1) && IsOut(hero2)) last = hero1.stateTime < hero2.stateTime ? &hero1 : &hero2;
  } else if (hero1.active) {
    if (IsOut(hero1)) last = &hero1;
  } else if (hero2.active) {
    if (IsOut(hero2)) last = &hero2;
  } else if (gameState == GAME_STAGE_FADE_OUT) {
    AddCentredText(list, 230, Text(TEXT_DEFEAT), 0.75f * f, 0, 0, 0.8f);
    return;
  }
  if (last && last->stateTime > 2.0f) {
    const float alpha = last->stateTime < 2.8f ? last->stateTime - 2.0f : 0.8f;
    AddCentredText(list, 230, Text(TEXT_DEFEAT), 0.75f * f, 0, 0, alpha);
  }
}

}  // namespace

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

bool AdvanceQuitPrompt() {
  if (!quitRequested) return false;
  quitRequestTime += frameDelta;
  if (gameState == GAME_PLAY && quitRequestTime > 2.0f) quitRequested = false;
  return quitRequested;
}

void BuildHud(OverlayList* list) {
  list->count = 0;
  const float f = fadeLevel;

  if (actors[1].active) AddPanel(list, actors[1], true);
  if (actors[0].active) AddPanel(list, actors[0], false);

  if (gameStateTime < 4.0f && gameState != GAME_STAGE_FADE_OUT) {
    char line[OVERLAY_TEXT_SIZE];
    std::snprintf(line, sizeof(line), "%s %d", Text(TEXT_STAGE), static_cast<int>(stageNumber));
    const float alpha = gameStateTime < 3.2f ? 0.8f : 4.0f - gameStateTime;
    AddCentredText(list, 230, line, 0.75f * f, 0, 0, alpha);
  }

  AddDefeat(list);

  if (quitRequested) AddCentredText(list, 240, Text(TEXT_QUIT_PROMPT), 0.75f * f, 0, 0, 0.8f);

  if (paused) AddCentredText(list, 120, Text(TEXT_PAUSED), 0.8f * f, 0.4f * f, 0, 0.8f);

  if (showFps) BuildFps(list);
}

void DrawOverlayList(const OverlayList* list) {
  for (int i = 0; i < list->count; ++i) {
    const OverlayItem& item = list->items[i];
    if (item.isText) {
      DrawText(item.x0, item.y0, item.text, item.red, item.green, item.blue, item.alpha);
      continue;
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
  DrawOverlayList(&list);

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
