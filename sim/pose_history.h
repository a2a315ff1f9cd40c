// What drawing needs of the step before the last one, to show the state
// between the two: every actor's pose and the camera, kept before each step.
// Outside the game record: play never reads it.
#pragma once

#include <cstdint>

#include "actors/actor.h"

struct ActorPose {
  bool active;
  int32_t state;
  int32_t facing;
  float x, y, z;
  float stateTime;
};

struct PoseHistory {
  bool kept;   // false until a step has run, and after a jump (new stage, rewind)
  ActorPose actors[ACTOR_COUNT];
  float cameraX, cameraY;
};

extern PoseHistory previousPoses;

// The turn each actor is drawn with while a frame is drawn between two steps
// (set by drawing's blend, scene/interpolation); outside it, facing * 45.
struct DrawnTurns {
  bool applied;
  float degrees[ACTOR_COUNT];
};
extern DrawnTurns drawnTurns;
float DrawnFacingDegrees(const Actor* actor);

// Before a step: the record's poses become the previous ones.
void KeepPreviousPoses();
// Nothing to blend from: the next frames show the record as it stands.
void ForgetPreviousPoses();
