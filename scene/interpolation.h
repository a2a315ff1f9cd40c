// Drawing between two steps: the frame shows every actor and the camera where
// they stood a fraction of the way from the step before the last one to the
// last one, so that motion is even at any refresh rate. Play never sees it:
// the blended poses replace the record's only while a frame is drawn.
#pragma once

#include "actors/actor.h"
#include "sim/pose_history.h"

// The pose drawn for one actor, blend 0 (previous step) .. 1 (last step).
// A slot that came into use, or a jump of more than a unit, shows the last
// step's place: there is nothing between a respawn and where the hero fell.
// The animation time blends only within one state and one round of its loop.
ActorPose BlendPose(const ActorPose& previous, const ActorPose& last, float blend);
// The facing in degrees between two facings, the short way round.
float BlendFacingDegrees(int32_t previousFacing, int32_t lastFacing, float blend);

// Sets the blended poses into the roster and the camera, and DrawActor's turn
// (drawnTurns); RestorePlayPoses puts the record's back. Only between the two
// does a frame draw.
void ApplyBlendedPoses(float blend);
void RestorePlayPoses();

// The stage or the menu as they stand; nothing of play changes.
void DrawGameFrame();
// The game's frame with the blend; the menu is drawn as it stands.
void DrawBlendedFrame(float blend);
// A step and its drawing, for the tests that drive one frame at a time.
void GameFrame();
