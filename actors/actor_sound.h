// Sound effects played where they happen, panned by their distance from the camera.
#pragma once

#include <cstdint>

#include "app/shared_assets.h"

struct Mix_Chunk;

constexpr int PAN_STEPS_PER_UNIT = 32;   // pan steps per unit of x from cameraX
constexpr int PAN_FULL_VOLUME = 255;

// The two 8-bit side volumes for a sound at x while the camera looks at cameraX.
void PanningFor(float x, float cameraAtX, uint8_t* left, uint8_t* right);
// Plays the chunk once on a free channel, panned by x; y and z are not used.
// Dropped silently when every channel is busy, when the chunk is null or when
// no audio device is open (tests and the headless harness).
void PlaySoundAt(Mix_Chunk* chunk, float x, float y, float z);

struct StepSound;

// How many times each SOUND_* effect was played for a step since the last
// reset, heard or not; tests and the harness read what the actors did from it.
extern int32_t soundRequests[SOUND_COUNT];
void ResetSoundRequests();
// Play asks for soundChunks[soundId] at the actor's position in the step's events.
void AskActorSound(int soundId, float x, float y, float z);
// The frame plays a sound a step asked for, panned by where the camera looked
// then, and counts it.
void PlayStepSound(const StepSound& sound);
