/*
 * Sounds take two stages: AskActorSound records a request with the camera's x among the step's
 * events, and PlayStepSound later counts it and plays it panned by that recorded x, while
 * PlaySoundAt skips the queue and pans by the present camera.
 */
#include "actors/actor_sound.h"

#include <SDL_mixer.h>

#include "scene/camera.h"
#include "sim/step_input.h"

int32_t soundRequests[SOUND_COUNT];

void ResetSoundRequests() {
  for (int i = 0; i < SOUND_COUNT; ++i) soundRequests[i] = 0;
}

void PanningFor(float x, float cameraAtX, uint8_t* left, uint8_t* right) {
  // At 2 units right of the camera p is 64, giving left 191 and right 255; from 8 units on, p is
  // 256 or more and left clamps to 0.
  const int p = static_cast<int>((x - cameraAtX) * PAN_STEPS_PER_UNIT);
  int l = PAN_FULL_VOLUME, r = PAN_FULL_VOLUME;
  if (p > 0) {
    l = PAN_FULL_VOLUME - p;
  } else {
    r = PAN_FULL_VOLUME + p;
  }
  // Far to one side, a sound is heard on the other side only.
  *left = static_cast<uint8_t>(l < 0 ? 0 : l);
  *right = static_cast<uint8_t>(r < 0 ? 0 : r);
}

namespace {

void PlayPanned(Mix_Chunk* chunk, float x, float cameraAtX) {
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  if (chunk == nullptr || Mix_QuerySpec(&frequency, &format, &channels) == 0) return;
  const int channel = Mix_PlayChannelTimed(-1, chunk, 0, -1);
  if (channel == -1) return;   // every channel busy: the sound is simply not heard
  uint8_t left = 0, right = 0;
  PanningFor(x, cameraAtX, &left, &right);
  // Panning belongs to a channel, so it can be set only once the mixer has picked one.
  Mix_SetPanning(channel, left, right);
}

}  // namespace

void PlaySoundAt(Mix_Chunk* chunk, float x, float /*y*/, float /*z*/) { PlayPanned(chunk, x, cameraX); }

void AskActorSound(int soundId, float x, float y, float z) {
  if (soundId < 0 || soundId >= SOUND_COUNT) return;
  AskForSound(&stepEvents, soundId, x, y, z, cameraX);
}

void PlayStepSound(const StepSound& sound) {
  if (sound.soundId < 0 || sound.soundId >= SOUND_COUNT) return;
  // Counted before playing, so a null chunk or closed device still counts.
  ++soundRequests[sound.soundId];
  PlayPanned(soundChunks[sound.soundId], sound.x, sound.cameraX);
}
