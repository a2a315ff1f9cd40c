#include "scene/frame.h"

#include <GL/gl.h>
#include <SDL.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actors/actor.h"
#include "actors/actor_draw.h"
#include "app/frame_timer.h"
#include "app/screenshot.h"
#include "app/shared_assets.h"
#include "assets/view_cull.h"
#include "flow/game_state.h"
#include "scene/camera.h"
#include "scene/hit_spark_draw.h"
#include "scene/hit_sparks.h"
#include "scene/hud.h"
#include "scene/screen_area.h"
#include "scene/shake.h"
#include "settings/settings.h"
#include "sim/game_record.h"
#include "world/stage.h"
#include "world/terrain_draw.h"

namespace {

constexpr char GHOST_SKIN_FILE[] = "textures/actors/raider1/body3.bmp";

// The shared texture slot of the ghostly raider's body skin; the skin is
// recognised by which slot an actor points at, not by its pixels.
const unsigned int* GhostSkin() {
  static const unsigned int* slot = [] {
    const unsigned int* found = nullptr;
    for (int i = 0; i < SHARED_TEXTURE_COUNT - 1 && !found; ++i) {
      if (std::strcmp(SHARED_TEXTURE_FILES[i], GHOST_SKIN_FILE) == 0) found = &textureIds[i];
    }
    return found;
  }();
  return slot;
}

// What the picture of a paused frame depends on besides the drawing's own
// clocks, which stand still while nothing is drawn.
struct ShownPicture {
  bool valid = false;   // the window shows the frame drawn from these
  int width = 0, height = 0;
  bool highdetails = false;
  float fadeLevel = 0.0f;
  GameRecord record;
};

ShownPicture shown;   // large: static storage

// True when this frame would present what the window shows already.
bool StillFrame() {
  // The quit prompt runs out on its clock, the frame counter changes, and a
  // screenshot is read from a freshly drawn back buffer.
  if (gameState != GAME_PLAY || !paused || quitRequested || showFps || screenshotsPending > 0) {
    shown.valid = false;
    return false;
  }
  // A shake or a spark still running out is something new to show: the pause
  // is kept still once they are over, as both games of a network game see it.
  bool fading = screenShake.age < SHAKE_SECONDS;
  for (const HitSpark& spark : hitSparks) fading = fading || HitSparkShows(spark);
  if (fading) {
    shown.valid = false;
    return false;
  }
  // The step clock runs on through a pause; nothing drawn reads it.
  shown.record.steps = game.steps;
  const SDL_Surface* surface = SDL_GetVideoSurface();
  const int width = surface ? surface->w : 0, height = surface ? surface->h : 0;
  if (shown.valid && width == shown.width && height == shown.height && settings.highdetails == shown.highdetails &&
      fadeLevel == shown.fadeLevel && SameGameRecord(game, shown.record))
    return true;
  shown.valid = true;
  shown.width = width;
  shown.height = height;
  shown.highdetails = settings.highdetails;
  shown.fadeLevel = fadeLevel;
  shown.record = game;
  return false;
}

bool InPlay() {
  return gameState == GAME_STAGE_FADE_IN || gameState == GAME_PLAY || gameState == GAME_STAGE_FADE_OUT;
}

void SetColour(float out[4], float red, float green, float blue) {
  out[0] = red;
  out[1] = green;
  out[2] = blue;
  out[3] = 1.0f;
}

void PlaceLights() {
  const GLfloat light0[] = {-20.0f, 100.0f, -20.0f, 0.0f};
  const GLfloat light1[] = {0.0f, 100.0f, 100.0f, 0.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, light0);
  glLightfv(GL_LIGHT1, GL_POSITION, light1);
  if (stageNumber <= 2) return;
  // Lamps 7 units above the heroes, given in world space after the camera.
  const GLenum lamps[2] = {GL_LIGHT2, GL_LIGHT3};
  for (int slot = 0; slot < 2; ++slot) {
    const Actor& hero = actors[slot];
    if (!hero.active) continue;
    const GLfloat lamp[] = {hero.x, 7.0f, hero.y, 1.0f};
    glLightfv(lamps[slot], GL_POSITION, lamp);
  }
}

}  // namespace

bool ActorPresent(const Actor& actor) { return actor.active && (actor.life > 0 || actor.extraLives != 0); }

bool ActorTranslucent(const Actor& actor) {
  const unsigned int* ghost = GhostSkin();
  return actor.invulnerable || (ghost && actor.textures[SKIN_BODY] == ghost);
}

void UpdateCamera() {
  // Nobody present may be left more than 4 units behind the look-at point;
  // a dead hero who will respawn still counts.
  float leftmost = 5000.0f;
  for (const Actor& a : actors) {
    if (ActorPresent(a)) leftmost = std::min(leftmost, a.x - a.radius);
  }
  leftmost -= 0.05f;

  const Actor& hero1 = actors[0];
  const Actor& hero2 = actors[1];
  float lead = -1100.0f;
  if (hero1.active && hero2.active) {
    lead = std::max(hero1.x, hero2.x);
    cameraY = (hero1.y + hero2.y) / 2.0f;
  } else if (hero1.active) {
    lead = hero1.x;
    cameraY = hero1.y;
  } else if (hero2.active) {
    lead = hero2.x;
    cameraY = hero2.y;
  }

  // The limit moves on only when no living enemy is left just beyond it.
  if ((hero1.active && scrollLimit - hero1.x < 2.0f) || (hero2.active && scrollLimit - hero2.x < 2.0f)) {
    bool enemyAhead = false;
    for (int i = FIRST_ENEMY_SLOT; i < ACTOR_COUNT && !enemyAhead; ++i) {
      const Actor& e = actors[i];
      enemyAhead = e.active && e.life > 0 && e.x < scrollLimit + 4.0f;
    }
    if (!enemyAhead) scrollLimit += SCROLL_LIMIT_STEP;
  }

  if (lead > -1000.0f) {
    const float target = CAMERA_LEAD_STEP * std::floor(lead / CAMERA_LEAD_STEP) + CAMERA_LEAD_STEP;
    if (target > cameraX) {
      const float previous = cameraX;
      cameraX = std::min(cameraX + CAMERA_SPEED * frameDelta, target);
      // The one left behind holds the camera where it is; the trailing wall
      // stops him, and he never pulls the camera (and the leader) back.
      if (cameraX - CAMERA_MAX_BEHIND > leftmost) cameraX = std::max(previous, leftmost + CAMERA_MAX_BEHIND);
      if (cameraX > scrollLimit) cameraX = scrollLimit;
    }
  }

  // Without a stage there is nothing to clamp to.
  if (stage == nullptr) return;
  if (cameraX < 8.0f) {
    cameraX = 8.0f;
  } else if (cameraX > stage->length - 8.0f) {
    cameraX = stage->length - 8.0f;
  }
  if (cameraY < 12.0f) {
    cameraY = 12.0f;
  } else if (cameraY > stage->width - 6.0f) {
    cameraY = stage->width - 6.0f;
  }
}

FadeColours FadeColoursFor(float level) {
  FadeColours c{};
  const float l = level;
  c.night = stageNumber > 2 && InPlay();
  if (!c.night) {
    SetColour(c.worldAmbient, 0.5f * l, 0.5f * l, 0.5f * l);
    SetColour(c.worldDiffuse, 0.5f * l, 0.5f * l, 0.5f * l);
    return c;
  }
  SetColour(c.worldAmbient, 0.5f * l, 0.1f * l, 0.25f * l);
  SetColour(c.worldDiffuse, 0.1f * l, 0.15f * l, 0.35f * l);
  SetColour(c.lampAmbient, 0.0f, 0.0f, 0.0f);
  // Two lamps side by side would be twice as bright as one.
  const float lamp = actors[0].active && actors[1].active ? 0.5f * l : l;
  SetColour(c.lampDiffuse, lamp, lamp, 0.0f);
  return c;
}

void SetFadeLevel(float level) {
  const FadeColours c = FadeColoursFor(level);
  for (GLenum light : {GL_LIGHT0, GL_LIGHT1}) {
    glLightfv(light, GL_AMBIENT, c.worldAmbient);
    glLightfv(light, GL_DIFFUSE, c.worldDiffuse);
  }
  if (c.night) {
    for (GLenum light : {GL_LIGHT2, GL_LIGHT3}) {
      glLightfv(light, GL_AMBIENT, c.lampAmbient);
      glLightfv(light, GL_DIFFUSE, c.lampDiffuse);
    }
  }
  fadeLevel = level;
}

void RepaintFrame() { shown.valid = false; }

void DrawStageFrame() {
  // A paused game costs one frame, not ten a second: a swap of the same
  // picture is skipped with its drawing.
  if (StillFrame()) return;
  // The terrain covers the whole screen, so the colour buffer is left alone.
  ClearScreenBars();
  glClear(GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  cameraHeight = CAMERA_LOOK_HEIGHT;
  float shakeX = 0.0f, shakeY = 0.0f;
  ScreenShakeOffset(&shakeX, &shakeY);
  glTranslatef(shakeX, shakeY, 0.0f);   // the picture shakes, the camera of play stays

  gluLookAt(cameraX, cameraHeight + 10.0f, cameraY + 10.0f, cameraX, cameraHeight, cameraY - 0.9f, 0.0, 1.0, 0.0);
  PlaceLights();
  BeginViewCull();

  DrawTerrain(stage, 0);
  for (const Actor& a : actors) {
    if (a.active && !ActorTranslucent(a) && a.x < cameraX + OPAQUE_DRAW_AHEAD) DrawActor(&a);
  }
  if (settings.highdetails) DrawTerrain(stage, 1);
  for (const Actor& a : actors) {
    if (a.active && ActorTranslucent(a)) DrawActor(&a);
  }
  if (settings.highdetails) {
    DrawShadows();
    DrawTerrain(stage, 2);
    DrawExplosions();
    DrawHitSparks();
  }
  EndViewCull();
  AgeScreenShake(frameDelta);
  AgeHitSparks(frameDelta);
  DrawHud();
  SwapFrameBuffers();
}
