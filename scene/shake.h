// A short shake of the drawn picture on heavy blows. Only the eye reads it:
// the camera of play, and so the walls and the scroll, never move with it.
#pragma once

constexpr float SHAKE_SECONDS = 0.28f;      // how long one shake lasts
constexpr float SHAKE_KNOCKDOWN = 0.07f;    // eye-space units at its start
constexpr float SHAKE_BLAST = 0.16f;

struct ScreenShake {
  float age = SHAKE_SECONDS;   // seconds since it began; over at SHAKE_SECONDS
  float strength = 0.0f;
  unsigned turn = 0;           // shifts the wobble, so two shakes differ
};

extern ScreenShake screenShake;

// A stronger shake replaces a weaker one still running; a weaker one is
// dropped, so a crowd knocked down at once does not rattle the screen for long.
void StartScreenShake(float strength);
// The offset of the picture this frame, in eye-space units; (0, 0) when still.
void ScreenShakeOffset(float* dx, float* dy);
// Once per drawn frame, after drawing.
void AgeScreenShake(float seconds);
void ClearScreenShake();
