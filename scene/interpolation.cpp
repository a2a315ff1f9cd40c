/*
 * Draws a frame between two steps by lending the live roster and camera blended values and then
 * taking them back. ApplyBlendedPoses keeps the record's values in saved while it overwrites them,
 * the drawing code reads the globals, and RestorePlayPoses has to follow before the next step, or
 * play would go on from blended positions. Menus and paused play are drawn without blending.
 */
#include "scene/interpolation.h"

#include <cmath>

#include "app/step_effects.h"
#include "flow/game_state.h"
#include "flow/menu.h"
#include "scene/frame.h"
#include "scene/camera.h"

namespace {

constexpr float BLEND_JUMP = 1.0f;   // units: more than this between steps is a jump, not motion

struct Saved {
  bool applied = false;
  ActorPose poses[ACTOR_COUNT];
  float cameraX = 0.0f, cameraY = 0.0f;
};
Saved saved;

float Mix(float a, float b, float t) { return a + (b - a) * t; }

ActorPose PoseOf(const Actor& a) { return {a.active, a.state, a.facing, a.x, a.y, a.z, a.stateTime}; }

}  // namespace

ActorPose BlendPose(const ActorPose& previous, const ActorPose& last, float blend) {
  if (!previous.active || !last.active) return last;
  ActorPose pose = last;
  // A jump on one axis stops the blend on all three; a move of exactly one unit still blends.
  const bool jumped = std::fabs(last.x - previous.x) > BLEND_JUMP || std::fabs(last.y - previous.y) > BLEND_JUMP ||
                      std::fabs(last.z - previous.z) > BLEND_JUMP;
  if (!jumped) {
    pose.x = Mix(previous.x, last.x, blend);
    pose.y = Mix(previous.y, last.y, blend);
    pose.z = Mix(previous.z, last.z, blend);
  }
  // The animation clock only within one state and one round of a loop: a new
  // state or a wrapped loop starts from the last step's time.
  if (previous.state == last.state && last.stateTime >= previous.stateTime)
    pose.stateTime = Mix(previous.stateTime, last.stateTime, blend);
  return pose;
}

float BlendFacingDegrees(int32_t previousFacing, int32_t lastFacing, float blend) {
  // The second modulo lifts a negative difference into range: from 7 to 0, -7 + 8 gives 1, one
  // eighth forward.
  int32_t turn = ((lastFacing - previousFacing) % 8 + 8) % 8;   // eighths, 0..7
  // From 0 to 7 the turn 7 becomes -1; a half turn of 4 stays positive.
  if (turn > 4) turn -= 8;                                        // the short way round
  return (static_cast<float>(previousFacing) + static_cast<float>(turn) * blend) * 45.0f;
}

void ApplyBlendedPoses(float blend) {
  // A second call before the restore would save blended poses as if they were the record's.
  if (saved.applied) return;
  saved.applied = true;
  for (int slot = 0; slot < ACTOR_COUNT; ++slot) {
    Actor& a = actors[slot];
    const ActorPose last = PoseOf(a);
    // Saved even for slots that are not blended, because the restore writes every slot back.
    saved.poses[slot] = last;
    drawnTurns.degrees[slot] = static_cast<float>(a.facing) * 45.0f;
    if (!a.active || !previousPoses.kept) continue;
    const ActorPose& previous = previousPoses.actors[slot];
    const ActorPose pose = BlendPose(previous, last, blend);
    a.x = pose.x;
    a.y = pose.y;
    a.z = pose.z;
    a.stateTime = pose.stateTime;
    if (previous.active) drawnTurns.degrees[slot] = BlendFacingDegrees(previous.facing, last.facing, blend);
  }
  drawnTurns.applied = true;
  saved.cameraX = cameraX;
  saved.cameraY = cameraY;
  if (previousPoses.kept && std::fabs(cameraX - previousPoses.cameraX) <= BLEND_JUMP &&
      std::fabs(cameraY - previousPoses.cameraY) <= BLEND_JUMP) {
    cameraX = Mix(previousPoses.cameraX, cameraX, blend);
    cameraY = Mix(previousPoses.cameraY, cameraY, blend);
  }
}

void RestorePlayPoses() {
  if (!saved.applied) return;
  for (int slot = 0; slot < ACTOR_COUNT; ++slot) {
    Actor& a = actors[slot];
    const ActorPose& pose = saved.poses[slot];
    // Only these four fields go back: the blend leaves state, facing and active alone.
    a.x = pose.x;
    a.y = pose.y;
    a.z = pose.z;
    a.stateTime = pose.stateTime;
  }
  cameraX = saved.cameraX;
  cameraY = saved.cameraY;
  saved.applied = false;
  drawnTurns.applied = false;
}

void DrawGameFrame() {
  if (!drawFrames) return;
  if (ShowsStage(gameState)) {
    DrawStageFrame();
  } else if (gameState != GAME_START) {
    DrawMenuFrame();
  }
}

void DrawBlendedFrame(float blend) {
  if (ShowsStage(gameState) && !paused) ApplyBlendedPoses(blend);
  DrawGameFrame();
  // Does nothing when no blend was applied, as in menus or a pause.
  RestorePlayPoses();
}

void GameFrame() {
  stepEvents = StepEvents{};
  LoadStageForNextStep();
  GameStep();
  PlayStepEvents(stepEvents, STEP_EVENTS_ALL);
  DrawGameFrame();
}
