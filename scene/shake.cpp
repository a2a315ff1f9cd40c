#include "scene/shake.h"

#include <cmath>

ScreenShake screenShake;

namespace {
unsigned shakesStarted = 0;   // no draw of the game's random numbers: replays stay the same
}

void StartScreenShake(float strength) {
  const float left = screenShake.age < SHAKE_SECONDS ? 1.0f - screenShake.age / SHAKE_SECONDS : 0.0f;
  if (screenShake.strength * left * left > strength) return;
  screenShake = ScreenShake{0.0f, strength, shakesStarted++};
}

void ScreenShakeOffset(float* dx, float* dy) {
  *dx = 0.0f;
  *dy = 0.0f;
  if (screenShake.age >= SHAKE_SECONDS) return;
  const float left = 1.0f - screenShake.age / SHAKE_SECONDS;
  const float amplitude = screenShake.strength * left * left;
  const float phase = static_cast<float>(screenShake.turn % 5) * 1.3f;
  // Two unrelated quick wobbles, so it shakes rather than sways.
  *dx = amplitude * std::sin(screenShake.age * 83.0f + phase);
  *dy = amplitude * std::cos(screenShake.age * 61.0f + phase * 0.7f);
}

void AgeScreenShake(float seconds) {
  if (screenShake.age < SHAKE_SECONDS) screenShake.age += seconds;
}

void ClearScreenShake() {
  screenShake = ScreenShake{};
  shakesStarted = 0;
}
