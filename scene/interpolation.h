// Drawing between two steps: the frame shows every actor and the camera where
// they stood a fraction of the way from the step before the last one to the
// last one, so that motion is even at any refresh rate. Play never sees it:
// the blended poses replace the record's only while a frame is drawn.
#pragma once

#include "actors/actor.h"
#include "sim/pose_history.h"

// The pose drawn for one actor, blend 0 (previous step) .. 1 (last step).
// A change of state, of slot use or a jump of more than a unit shows the last
// step as it is: there is nothing between a respawn and where the hero fell.
ActorPose BlendPose(const ActorPose& previous, const ActorPose& last, float blend);
// The facing in degrees between two facings, the short way round.
float BlendFacingDegrees(int32_t previousFacing, int32_t lastFacing, float blend);

// Sets the blended poses into the roster and the camera, and DrawActor's turn;
// RestorePlayPoses puts the record's back. Only between the two does a frame draw.
void ApplyBlendedPoses(float blend);
void RestorePlayPoses();
// The turn DrawActor gives an actor: its blended facing while a frame is
// drawn between steps, else facing * 45.
float DrawnFacingDegrees(const Actor* actor);

// The game's frame with the blend; the menu is drawn as it stands.
void DrawBlendedFrame(float blend);
