// Actors drawn from their part models, with their effects, shadows and potion blasts.
#include "actors/actor_draw.h"

#include <GL/gl.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "actors/movement.h"
#include "app/shared_assets.h"
#include "assets/model_draw.h"
#include "assets/view_cull.h"
#include "scene/camera.h"
#include "scene/hit_sparks.h"
#include "settings/settings.h"
#include "sim/pose_history.h"

int64_t actorsDrawn = 0;

namespace {

constexpr char GHOST_SKIN_FILE[] = "textures/actors/raider1/body3.bmp";
constexpr char BIG_KNIGHT_SKIN_FILE[] = "textures/actors/knight/body2.bmp";
constexpr char SHADOW_TEXTURE_FILE[] = "textures/actors/shadow.bmp";
constexpr char EXPLOSION_TEXTURE_FILE[] = "textures/actors/explosion.bmp";

constexpr float MODEL_LIFT = 0.02f;          // units the model stands above the feet
constexpr float SINK_DELAY = 3.0f;           // s a dead body lies before it sinks
constexpr float SINK_SPEED = 0.25f;          // units/s
constexpr float SHADOW_MIN_HEIGHT = 4.6f;    // water: no shadow at or below
constexpr float SHADOW_REACH = 9.0f;         // units ahead of the camera's look-at point
constexpr float BLAST_TIME_OFFSET = 0.4f;    // s into the drink at which the blast is drawn
constexpr float BLAST_HEIGHT = 1.0f;         // units above the feet
constexpr float PLAIN_DIFFUSE[4] = {0.8f, 0.8f, 0.8f, 1.0f};   // start-up's front diffuse
constexpr float HIT_FLASH_GLOW[3] = {0.65f, 0.6f, 0.5f};       // emission at the blow
constexpr float HIT_FLASH_WHITE = 0.35f;                      // white added at the blow, with blending
constexpr float NO_GLOW[4] = {0.0f, 0.0f, 0.0f, 1.0f};          // OpenGL's default emission

// One row per animation 0..12; columns body, head, left hand, right hand,
// weapon, helmet, shield. Kind-dependent cells are patched in PartModeFor.
constexpr int TABLE_ANIMATIONS = 13;
constexpr int TABLE_PARTS = 7;
constexpr PartMode F = PART_MODE_FIRST;
constexpr PartMode L = PART_MODE_LOOP;
constexpr PartMode H = PART_MODE_HOLD;
constexpr PartMode MODE_TABLE[TABLE_ANIMATIONS][TABLE_PARTS] = {
    {F, L, L, L, L, L, L},   // 0 stand
    {L, L, L, L, L, F, L},   // 1 walk
    {L, L, L, L, L, L, L},   // 2 run
    {H, H, H, H, H, H, H},   // 3 down
    {L, L, L, L, L, L, L},   // 4 get up
    {H, H, H, H, H, H, L},   // 5 leap
    {H, H, H, H, H, H, H},   // 6 attack 1
    {H, H, H, H, H, H, H},   // 7 attack 2
    {F, F, F, F, F, F, F},   // 8 hurt
    {H, F, F, F, F, F, L},   // 9 jump
    {H, H, H, H, H, H, H},   // 10 attack 3
    {F, F, H, H, H, L, L},   // 11 jump attack
    {F, H, F, H, F, L, L},   // 12 drink
};

constexpr int PART_SKIN[ACTOR_PART_COUNT] = {SKIN_BODY,  SKIN_HEAD,   SKIN_HANDS,  SKIN_HANDS,
                                             SKIN_WEAPON, SKIN_HELMET, SKIN_SHIELD, SKIN_POTION};

// The shared texture loaded from a file of the texture table, found by name
// so that a reordered table cannot make the identity checks look at the wrong slot.
const unsigned int* SharedTexture(const char* file) {
  for (int i = 0; i < SHARED_TEXTURE_COUNT - 1; ++i) {
    if (std::strcmp(SHARED_TEXTURE_FILES[i], file) == 0) return &textureIds[i];
  }
  return nullptr;
}

const unsigned int* GhostSkin() {
  static const unsigned int* skin = SharedTexture(GHOST_SKIN_FILE);
  return skin;
}

const unsigned int* BigKnightSkin() {
  static const unsigned int* skin = SharedTexture(BIG_KNIGHT_SKIN_FILE);
  return skin;
}

unsigned int SharedTextureName(const char* file) {
  const unsigned int* id = SharedTexture(file);
  return id ? *id : 0;
}

const ModelAnimation* AnimationOf(const Model* model, int animation) {
  if (!model || !model->animations || animation < 0 || animation >= model->animationCount) return nullptr;
  return &model->animations[animation];
}

// A time for DrawModelAnimated that lies inside the part's own animation, or
// false when the animation has no usable length (then only a key frame can be shown).
bool TimeInAnimation(const ModelAnimation& animation, float time) {
  const float length = static_cast<float>(animation.frameCount) * animation.frameDuration;
  return length > 0.0f && std::isfinite(length) && time >= 0.0f && time < length;
}

PartDraw KeyFrame(int animation, int frame) { return PartDraw{true, animation, true, frame, 0.0f}; }
PartDraw Playing(int animation, float time) { return PartDraw{true, animation, false, 0, time}; }

// Plays once, then holds the last key frame. The switch to the last frame is
// timed by the body's frame duration so that every part stops together.
PartDraw Held(int animation, const ModelAnimation& own, float time, float bodyDuration) {
  const int last = own.frameCount - 1;
  if (time >= static_cast<float>(last) * bodyDuration) return KeyFrame(animation, last);
  if (time < 0.0f) return KeyFrame(animation, 0);
  // A part slower than the body could still be inside its own animation's
  // range; one faster than the body has run out of it: it is at its end.
  if (!TimeInAnimation(own, time)) return KeyFrame(animation, last);
  return Playing(animation, time);
}

// Loops on a copy of the time: parts that loop in states that do not have
// a stateTime that runs past their animation.
PartDraw Looped(const Model* model, int animation, const ModelAnimation& own, float time) {
  float wrapped = time;
  WrapAnimationTime(&wrapped, model, animation);
  if (!TimeInAnimation(own, wrapped)) return KeyFrame(animation, 0);
  return Playing(animation, wrapped);
}

}  // namespace

PartMode PartModeFor(int kind, int part, int animation) {
  if (animation < 0 || animation >= TABLE_ANIMATIONS || part < 0 || part >= TABLE_PARTS) return PART_MODE_FIRST;
  const bool raider = kind == KIND_RAIDER1 || kind == KIND_RAIDER2;
  const bool knight = kind == KIND_KNIGHT;
  if (animation == STATE_WALK && part == PART_HEAD && raider) return PART_MODE_FIRST;
  if (animation == STATE_WALK && part == PART_HELMET && knight) return PART_MODE_LOOP;
  if (animation == STATE_ATTACK1 && knight && (part == PART_BODY || part == PART_HEAD || part == PART_HELMET))
    return PART_MODE_FIRST;
  return MODE_TABLE[animation][part];
}

void ActorAnimation(const Actor* actor, int* animation, float* time) {
  *animation = actor->state;
  *time = actor->stateTime;
  // Held in the pose of the blow it struck while the hit-stop lasts.
  if (actor->hitStop > 0.0f && actor->hitStopState >= 0) {
    *animation = actor->hitStopState;
    *time = actor->hitStopStateTime;
  }
  if (*animation == STATE_BLAST) {
    *animation = STATE_DRINK;
    *time += BLAST_TIME_OFFSET;
  }
}

PartDraw ChoosePartDraw(const Actor* actor, int part) {
  const PartDraw none{false, 0, true, 0, 0.0f};
  if (part < 0 || part >= ACTOR_PART_COUNT) return none;
  const Model* model = actor->models[part];
  if (!model) return none;
  int a = 0;
  float t = 0.0f;
  ActorAnimation(actor, &a, &t);
  const ModelAnimation* body = AnimationOf(actor->models[PART_BODY], a);
  const float d = body ? body->frameDuration : 0.0f;

  if (part == PART_POTION) {
    // Only in the drink, and with the bottle's own single animation.
    if (a != STATE_DRINK) return none;
    const ModelAnimation* own = AnimationOf(model, 0);
    if (!own || own->frameCount <= 0) return none;
    return Held(0, *own, t, d);
  }

  const ModelAnimation* own = AnimationOf(model, a);
  if (!own || own->frameCount <= 0) return none;   // nothing to show for this state
  switch (PartModeFor(actor->kind, part, a)) {
    case PART_MODE_LOOP:
      return Looped(model, a, *own, t);
    case PART_MODE_HOLD:
      return Held(a, *own, t, d);
    case PART_MODE_FIRST:
      break;
  }
  return KeyFrame(a, 0);
}

bool HasGhostSkin(const Actor* actor) {
  return actor->textures[SKIN_BODY] != nullptr && actor->textures[SKIN_BODY] == GhostSkin();
}

bool HasBigKnightSkin(const Actor* actor) {
  return actor->textures[SKIN_BODY] != nullptr && actor->textures[SKIN_BODY] == BigKnightSkin();
}

int DrawnFacing(const Actor* actor) {
  if (actor->state != STATE_DOWN && actor->state != STATE_GET_UP) return actor->facing;
  if (actor->life <= 0 && !IsHeroSlot(actor)) return actor->facing;
  const float left = cameraX - LYING_VIEW_HALF, right = cameraX + LYING_VIEW_HALF;
  if (actor->x < left || actor->x > right) return actor->facing;   // coming in or left behind
  const float reach = actor->height + LYING_REACH_MARGIN;
  auto fits = [&](int facing) {
    const float head = actor->x - static_cast<float>(std::sin(facing * 3.14159265358979323846 / 4.0)) * reach;
    return std::min(actor->x, head) - actor->radius >= left && std::max(actor->x, head) + actor->radius <= right;
  };
  // The nearest turn that fits; of two as near, the one that lays the body
  // away from the eye (into the stage, toward -y), where it hides nothing.
  for (int turn = 0; turn <= 4; ++turn) {
    const int a = (actor->facing + turn) % 8, b = (actor->facing + 8 - turn) % 8;
    const bool aAway = std::cos(a * 3.14159265358979323846 / 4.0) > 0.0;
    const int first = aAway ? a : b, second = aAway ? b : a;
    if (fits(first)) return first;
    if (fits(second)) return second;
  }
  return actor->facing;
}

// The turn that keeps a lying body in the picture wins over the blend
// between steps; any other facing is drawn as blended.
static float FacingDegreesToDraw(const Actor* actor) {
  const int lying = DrawnFacing(actor);
  return lying != actor->facing ? static_cast<float>(lying) * 45.0f : DrawnFacingDegrees(actor);
}

float ActorDrawScale(const Actor* actor) {
  if (actor->kind != KIND_KNIGHT) return 1.0f;
  return HasBigKnightSkin(actor) ? 1.4f : 1.2f;
}

ActorEffect ChooseActorEffect(const Actor* actor, bool highDetails) {
  ActorEffect effect{false, false, {PLAIN_DIFFUSE[0], PLAIN_DIFFUSE[1], PLAIN_DIFFUSE[2], PLAIN_DIFFUSE[3]}, 0.0f};
  const float u = actor->stateTime;   // the stored time, without the blast's offset
  const bool ghost = HasGhostSkin(actor);
  if (actor->life <= 0 && u > SINK_DELAY) {
    // Gone, by alpha or by colour, about 1.15 s after it begins to sink.
    effect.applies = true;
    effect.sink = (u - SINK_DELAY) * SINK_SPEED;
    if (highDetails) {
      effect.blend = true;
      effect.diffuse[3] = ghost ? 0.5f - (u - SINK_DELAY) * 0.435f : 1.0f - (u - SINK_DELAY) * 0.87f;
    } else {
      const float c = 0.8f - (u - SINK_DELAY) * 0.696f;
      effect.diffuse[0] = effect.diffuse[1] = effect.diffuse[2] = c;
    }
  } else if (actor->invulnerable) {
    effect.applies = true;
    if (highDetails) {
      effect.blend = true;
      effect.diffuse[3] = 0.33f;
    } else {
      effect.diffuse[0] = effect.diffuse[1] = effect.diffuse[2] = 0.33f;
    }
  } else if (ghost && highDetails) {
    effect.applies = true;
    effect.blend = true;
    effect.diffuse[3] = 0.5f;
  }
  return effect;
}

void BeginActorEffect(const ActorEffect& effect) {
  if (!effect.applies) return;
  if (effect.sink != 0.0f) glTranslatef(0.0f, -effect.sink, 0.0f);
  if (effect.blend) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
  }
  glMaterialfv(GL_FRONT, GL_DIFFUSE, effect.diffuse);
}

void EndActorEffect(const ActorEffect& effect) {
  if (!effect.applies) return;
  // With blending the effect's alpha is left in the material: nothing opaque
  // reads it, and the blended terrain passes set their own.
  if (effect.blend) {
    glDisable(GL_BLEND);
  } else {
    glMaterialfv(GL_FRONT, GL_DIFFUSE, PLAIN_DIFFUSE);
  }
}

namespace {

// Which parts can be seen, from the same placement DrawActor gives GL.
// False when none can.
bool ChooseVisibleParts(const Actor* actor, const ActorEffect& effect, float scale,
                        const PartDraw draws[ACTOR_PART_COUNT], bool visible[ACTOR_PART_COUNT]) {
  float toWorld[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  TranslateMatrix(toWorld, actor->x, actor->z + MODEL_LIFT, actor->y);
  RotateYMatrix(toWorld, FacingDegreesToDraw(actor));
  if (effect.applies && effect.sink != 0.0f) TranslateMatrix(toWorld, 0.0f, -effect.sink, 0.0f);
  if (scale != 1.0f) ScaleMatrix(toWorld, scale);
  bool any = false;
  for (int part = 0; part < ACTOR_PART_COUNT; ++part) {
    visible[part] = draws[part].draw && !ModelOutsideView(actor->models[part], toWorld);
    any = any || visible[part];
  }
  return any;
}

}  // namespace

void DrawActor(const Actor* actor) {
  const ActorEffect effect = ChooseActorEffect(actor, settings.highdetails);
  const float scale = ActorDrawScale(actor);
  PartDraw draws[ACTOR_PART_COUNT];
  for (int part = 0; part < ACTOR_PART_COUNT; ++part) draws[part] = ChoosePartDraw(actor, part);
  bool visible[ACTOR_PART_COUNT];
  for (int part = 0; part < ACTOR_PART_COUNT; ++part) visible[part] = draws[part].draw;
  if (viewCull.active && !ChooseVisibleParts(actor, effect, scale, draws, visible)) {
    // Out of sight, but the state an effect leaves behind is still left, so
    // that everything after it is drawn as it would have been.
    if (effect.applies && effect.blend) {
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glMaterialfv(GL_FRONT, GL_DIFFUSE, effect.diffuse);
    } else if (effect.applies) {
      glMaterialfv(GL_FRONT, GL_DIFFUSE, PLAIN_DIFFUSE);
    }
    return;
  }

  ++actorsDrawn;
  glPushMatrix();
  glTranslatef(actor->x, actor->z + MODEL_LIFT, actor->y);
  glRotatef(FacingDegreesToDraw(actor), 0.0f, 1.0f, 0.0f);
  BeginActorEffect(effect);
  if (scale != 1.0f) glScalef(scale, scale, scale);
  // Just struck: the body flashes warm white for a moment, longer for a heavy blow.
  const std::ptrdiff_t slot = actor - actors;
  const float flash = slot >= 0 && slot < ACTOR_COUNT ? HitFlashLevel(static_cast<int>(slot)) : 0.0f;
  if (flash > 0.0f) {
    const GLfloat glow[4] = {HIT_FLASH_GLOW[0] * flash, HIT_FLASH_GLOW[1] * flash, HIT_FLASH_GLOW[2] * flash, 1.0f};
    glMaterialfv(GL_FRONT, GL_EMISSION, glow);
  }

  const auto drawParts = [&] {
    for (int part = 0; part < ACTOR_PART_COUNT; ++part) {
      const PartDraw& draw = draws[part];
      if (!visible[part]) continue;
      const unsigned int* skin = actor->textures[PART_SKIN[part]];
      const unsigned int texture = skin ? *skin : 0;
      if (draw.keyFrame) {
        DrawModelFrame(actor->models[part], texture, draw.animation, draw.frame);
      } else {
        DrawModelAnimated(actor->models[part], texture, draw.animation, draw.time);
      }
    }
  };
  drawParts();

  if (flash > 0.0f) {
    glMaterialfv(GL_FRONT, GL_EMISSION, NO_GLOW);
    // With blending, white light is added over the body just drawn, so the
    // flash reads over the texture's own colours; without, the glow alone.
    if (settings.highdetails && !effect.blend) {
      GLint depthFunc = GL_LESS;
      glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_FALSE);
      glDisable(GL_LIGHTING);
      glDisable(GL_TEXTURE_2D);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      glEnable(GL_BLEND);
      glColor4f(1.0f, 0.95f, 0.85f, HIT_FLASH_WHITE * flash);
      drawParts();
      glDisable(GL_BLEND);
      glEnable(GL_TEXTURE_2D);
      glEnable(GL_LIGHTING);
      glDepthMask(GL_TRUE);
      glDepthFunc(static_cast<GLenum>(depthFunc));
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
  }
  EndActorEffect(effect);
  glPopMatrix();
}

void DrawShadows() {
  glDepthMask(GL_FALSE);
  glDisable(GL_LIGHTING);
  // The frame is multiplied by one minus the shadow's colour.
  glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
  glEnable(GL_BLEND);
  glBindTexture(GL_TEXTURE_2D, SharedTextureName(SHADOW_TEXTURE_FILE));
  for (const Actor& actor : actors) {
    if (!actor.active || actor.life <= 0 || !(actor.x < cameraX + SHADOW_REACH) || !(actor.z > SHADOW_MIN_HEIGHT))
      continue;
    glPushMatrix();
    glTranslatef(actor.x, actor.z + MODEL_LIFT, actor.y);
    // How far below the feet the support lies: smaller and fainter the higher the actor.
    float g = SupportUnder(&actor, actor.x, actor.y, actor.radius) - actor.z;
    if (g > 0.0f) g = 0.0f;
    const float half = 0.35f + 0.075f * g;
    const float shade = 0.6f + 0.25f * g;
    glColor3f(shade, shade, shade);
    const float scale = ActorDrawScale(&actor);
    if (scale != 1.0f) glScalef(scale, scale, scale);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-half, g, -half);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-half, g, half);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(half, g, half);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(half, g, -half);
    glEnd();
    glPopMatrix();
  }
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glDepthMask(GL_TRUE);
}

void DrawExplosions() {
  glDepthMask(GL_FALSE);
  glDisable(GL_LIGHTING);
  // Adds light: the frame plus the source times one minus the frame.
  glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
  glEnable(GL_BLEND);
  glBindTexture(GL_TEXTURE_2D, SharedTextureName(EXPLOSION_TEXTURE_FILE));
  for (int slot = 0; slot < FIRST_ENEMY_SLOT; ++slot) {
    const Actor& hero = actors[slot];
    if (!hero.active || hero.state != STATE_BLAST) continue;
    const float t = hero.stateTime;
    glPushMatrix();
    glTranslatef(hero.x, hero.z + BLAST_HEIGHT, hero.y);
    const float shade = 1.2f - 1.9f * t;
    glColor3f(shade, shade, shade);
    // Grows with the square of the time: half-side 3.2 at 0.25 s.
    const float s = 16.0f * t * 16.0f * t / 5.0f;
    glScalef(s, 1.0f, s);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-1.0f, 0.0f, -1.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-1.0f, 0.0f, 1.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(1.0f, 0.0f, 1.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(1.0f, 0.0f, -1.0f);
    glEnd();
    glPopMatrix();
  }
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glDepthMask(GL_TRUE);
}
