/*
 * Turns SDL's millisecond counter into seconds per frame and sums frames and their time for a
 * rate.
 */
#include "app/frame_timer.h"

#include <SDL.h>

float frameDelta = 0.0f;
uint32_t lastFrameTicks = 0;
bool showFps = false;
int32_t fpsFrames = 0;
float fpsSeconds = 0.0f;
float fpsValue = 0.0f;

float SecondsBetweenTicks(uint32_t earlier, uint32_t later) {
  uint32_t elapsed = later - earlier;   // unsigned, so a wrapped counter still gives the true difference
  return static_cast<float>(elapsed) / 1000.0f;
}

void UpdateFrameTimer(float* seconds) {
  uint32_t now = SDL_GetTicks();
  *seconds = SecondsBetweenTicks(lastFrameTicks, now);
  // The same reading ends this interval and starts the next, so no time falls between them.
  lastFrameTicks = now;
}

// Discards the time since the last update, so the next one measures from here.
void ResetFrameTimer() { lastFrameTicks = SDL_GetTicks(); }

void CountFrame() {
  fpsFrames += 1;
  fpsSeconds += frameDelta;
}
