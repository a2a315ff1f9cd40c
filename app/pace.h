// The game's own frame pace: when the buffer swap does not hold the frames to
// the display, frames are spaced by sleeping, at the frame limit in play and
// far slower when nothing on screen moves.
#pragma once

#include <cstdint>

constexpr int PACE_PAUSED_FPS = 10;      // a paused game, a paused playback
// A menu page with no fade running: only the scene sways. 20 a second is
// the slowest pace at which the clamped frameDelta (0.05 s) is still real time.
constexpr int PACE_MENU_REST_FPS = 20;
constexpr int PACE_WAKE_MS = 10;         // the longest sleep before pending input is looked at again

// Whole run; set once the window is open.
extern bool swapControlGranted;   // the driver reports a swap interval of 1

// The deadline of the next frame. Kept apart from the clock so that the rule
// can be checked without one.
struct Pacer {
  double nextDueMs = 0.0;   // SDL ticks the next frame is due at
  bool running = false;     // false: the next frame starts the schedule afresh
};

// Frames a second the state of the game asks for: 0 means no limit.
// frameRan false: the frame was held (a paused playback).
int PaceFramesPerSecond(bool frameRan);
// Milliseconds to wait at nowMs before the next frame, for fps frames a
// second, and the schedule moved on. A frame more than a period late restarts
// the schedule instead of being followed by a burst of catch-up frames.
double PaceWaitMs(Pacer* pacer, double nowMs, int fps);
// Reads whether the swap control the window asked for was granted.
void NoteSwapControl();
// At the end of every frame: sleeps until the next frame is due, waking early
// for a key, a button, a focus change or a close request.
void PaceFrame(bool frameRan);
