/*
 * Holds the input waiting for the next step and the events a step asks for. Each event list has a
 * fixed size and keeps the earliest requests; one that finds its list full is dropped without
 * notice.
 */
#include "sim/step_input.h"

PlayKeys pendingPlayKeys = {};
StepEvents stepEvents = {};
GameSource gameSource = {};

void AskForSound(StepEvents* events, int soundId, float x, float y, float z, float cameraX) {
  if (events->soundCount >= MAX_STEP_SOUNDS) return;
  events->sounds[events->soundCount++] = StepSound{soundId, x, y, z, cameraX};
}

void AskForSpark(StepEvents* events, float x, float y, float z, float scale, int victim) {
  if (events->sparkCount >= MAX_STEP_SPARKS) return;
  events->sparks[events->sparkCount++] = StepSpark{x, y, z, scale, victim};
}

void AskForShake(StepEvents* events, float strength) {
  if (events->shakeCount >= MAX_STEP_SHAKES) return;
  events->shakes[events->shakeCount++] = strength;
}

// Repeated requests count separately; those dropped by a full list are not counted.
int SoundsAskedFor(const StepEvents& events, int soundId) {
  int count = 0;
  for (int i = 0; i < events.soundCount; ++i) count += events.sounds[i].soundId == soundId ? 1 : 0;
  return count;
}
