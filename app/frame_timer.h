// The frame clock and the frame-rate accumulators.
#pragma once

#include <cstdint>

constexpr float MAX_FRAME_DELTA = 0.05f;     // seconds
constexpr int JOYSTICK_DEAD_ZONE = 7500;     // axis magnitude that counts as pushed

extern float frameDelta;        // seconds since the previous frame, at most MAX_FRAME_DELTA
extern uint32_t lastFrameTicks; // ms, SDL ticks at the last timer update
extern bool showFps;
extern int32_t fpsFrames;       // frames since the display last reset it
extern float fpsSeconds;        // unclamped seconds over the same frames
extern float fpsValue;          // frames per second last computed by the display

void UpdateFrameTimer(float* seconds);
// Seconds from one tick count to a later one, right across a wrap of the 32-bit counter.
float SecondsBetweenTicks(uint32_t earlier, uint32_t later);
void ResetFrameTimer();
void CountFrame();
