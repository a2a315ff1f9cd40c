// Drawing of the actors from their part models, their shadows and the heroes' potion blasts.
#pragma once

#include "actors/actor.h"

// How one part of an actor is drawn in an animation.
enum PartMode {
  PART_MODE_FIRST = 0,   // the first key frame of the animation
  PART_MODE_LOOP = 1,    // the animation playing, time wrapped into its length
  PART_MODE_HOLD = 2,    // the animation playing once, then its last key frame
};

// The table of modes for the parts that every actor draws from its own
// animation (body .. shield); the potion has its own rule.
PartMode PartModeFor(int kind, int part, int animation);

// What one part of an actor shows: no GL, so the choice can be checked headless.
struct PartDraw {
  bool draw;        // false: the part is not drawn (no model, or the potion outside the drink)
  int animation;    // animation index of the part's model
  bool keyFrame;    // true: DrawModelFrame at frame; false: DrawModelAnimated at time
  int frame;        // key frame when keyFrame
  float time;       // seconds into the animation when !keyFrame; always in [0, length)
};

// The animation and time an actor is drawn with: its state and stateTime,
// except the blast, which shows the drink 0.4 s further on.
void ActorAnimation(const Actor* actor, int* animation, float* time);
PartDraw ChoosePartDraw(const Actor* actor, int part);

// The turn an actor is drawn at: its facing, except for one lying down or
// getting up near the edge of the picture, whose body (which falls backwards,
// away from its facing) would reach out of it: that one is drawn turned by
// the least amount that keeps it wholly in view. Drawing only; play keeps
// its facing. The dead enemies, left behind by the camera, are not turned.
constexpr float LYING_REACH_MARGIN = 0.3f;   // beyond its height, behind its feet
constexpr float LYING_VIEW_HALF = 4.5f;      // x either side of cameraX seen whole at the heroes' row
int DrawnFacing(const Actor* actor);

// Knights are drawn larger than their models; 1 for everyone else.
float ActorDrawScale(const Actor* actor);

// The see-through or fading look of a dying, protected or ghostly actor.
struct ActorEffect {
  bool applies;        // false: drawn with the plain material, nothing to undo
  bool blend;          // alpha blending on while the actor is drawn
  float diffuse[4];    // front diffuse material while the actor is drawn
  float sink;          // units the body is lowered into the ground
};
ActorEffect ChooseActorEffect(const Actor* actor, bool highDetails);
// The GL state of an effect, set before the parts and undone after them.
void BeginActorEffect(const ActorEffect& effect);
void EndActorEffect(const ActorEffect& effect);

// The two skins whose identity changes how an actor is drawn.
bool HasGhostSkin(const Actor* actor);      // raider1 body3: the half-transparent raider
bool HasBigKnightSkin(const Actor* actor);  // knight body2: the knight drawn at 1.4

// Actors DrawActor has sent to GL since the program began; benchmarks read it.
extern int64_t actorsDrawn;

// Called with lighting on, the camera's model-view matrix in place and
// blending off; leaves the matrix and blending as they were.
void DrawActor(const Actor* actor);
// High detail only: a dark square under every living actor near the camera.
void DrawShadows();
// High detail only: the heroes' potion blasts.
void DrawExplosions();
