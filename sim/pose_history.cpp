/*
 * Copies the record's poses before a step and gives the angle an actor is drawn at, so that
 * drawing can blend between two steps.
 */
#include "sim/pose_history.h"

#include "sim/game_record.h"

PoseHistory previousPoses = {};
DrawnTurns drawnTurns = {};

// Without a blended turn, facing counts eighths of a turn: 2 gives 90 degrees.
float DrawnFacingDegrees(const Actor* actor) {
  const int32_t slot = ActorSlot(actor);
  if (drawnTurns.applied && slot >= 0 && slot < ACTOR_COUNT) return drawnTurns.degrees[slot];
  return static_cast<float>(actor->facing) * 45.0f;
}

void KeepPreviousPoses() {
  for (int slot = 0; slot < ACTOR_COUNT; ++slot) {
    const Actor& a = game.actors[slot];
    previousPoses.actors[slot] = {a.active, a.state, a.facing, a.x, a.y, a.z, a.stateTime};
  }
  previousPoses.cameraX = game.camera.x;
  previousPoses.cameraY = game.camera.y;
  previousPoses.kept = true;
}

void ForgetPreviousPoses() { previousPoses.kept = false; }
