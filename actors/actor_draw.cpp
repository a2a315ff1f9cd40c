#include "actors/actor_draw.h"

PartMode PartModeFor(int, int, int) { return PART_MODE_FIRST; }
void ActorAnimation(const Actor* actor, int* animation, float* time) { *animation = actor->state; *time = actor->stateTime; }
PartDraw ChoosePartDraw(const Actor*, int) { return PartDraw{false, 0, true, 0, 0.0f}; }
float ActorDrawScale(const Actor*) { return 1.0f; }
void DrawActor(const Actor*) {}
void DrawShadows() {}
void DrawExplosions() {}
