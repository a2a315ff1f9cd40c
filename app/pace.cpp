#include "app/pace.h"

#include <SDL.h>

#include "app/replay.h"
#include "flow/game_state.h"
#include "settings/settings.h"

bool swapControlGranted = false;

static Pacer pacer;

int PaceFramesPerSecond(bool frameRan) {
  // A playback sets its own pace: the recorded one, or as fast as it draws.
  if (PlaybackRunning() && frameRan) return 0;
  const int limit = settings.extra.maxfps;
  // At rest never faster than the limit of play either.
  auto rest = [limit](int fps) { return limit > 0 && limit < fps ? limit : fps; };
  if (!frameRan) return rest(PACE_PAUSED_FPS);
  // The quit prompt runs on its 2 s clock while paused, so it keeps a pace
  // at which frameDelta is still real time.
  if (gameState == GAME_PLAY && paused) return rest(quitRequested ? PACE_MENU_REST_FPS : PACE_PAUSED_FPS);
  if (gameState == GAME_MENU && menuPageFade >= 1.0f) return rest(PACE_MENU_REST_FPS);
  return limit;
}

double PaceWaitMs(Pacer* state, double nowMs, int fps) {
  if (fps <= 0) {
    state->running = false;
    return 0.0;
  }
  const double period = 1000.0 / fps;
  // The first frame, one too far behind, or a change of pace: the next frame
  // starts now and the schedule from it. A frame slower than the period is
  // never followed by a sleep.
  if (!state->running || nowMs > state->nextDueMs + period || state->nextDueMs - nowMs > period) {
    state->running = true;
    state->nextDueMs = nowMs + period;
    return 0.0;
  }
  const double wait = state->nextDueMs > nowMs ? state->nextDueMs - nowMs : 0.0;
  state->nextDueMs += period;
  return wait;
}

void NoteSwapControl() {
  int interval = 0;
  swapControlGranted = SDL_GL_GetAttribute(SDL_GL_SWAP_CONTROL, &interval) == 0 && interval == 1;
}

// Input that should be answered at once; pointer and axis motion waits for the frame.
static bool InputWaiting() {
  SDL_PumpEvents();
  SDL_Event event;
  const Uint32 mask = SDL_ALLEVENTS & ~(SDL_MOUSEMOTIONMASK | SDL_JOYAXISMOTIONMASK | SDL_JOYBALLMOTIONMASK);
  return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, mask) > 0;
}

// Milliseconds a frame takes before any sleep, averaged: with the swap held
// to the display this is the display's period already.
static double workMs = 0.0;
static double lastPaceEndMs = 0.0;

void PaceFrame(bool frameRan) {
  const int fps = PaceFramesPerSecond(frameRan);
  const double now = SDL_GetTicks();
  if (lastPaceEndMs > 0.0) workMs += 0.1 * ((now - lastPaceEndMs) - workMs);
  // A swap that waits for the display paces play by itself; a sleep on top
  // could only make it miss a refresh.
  if (swapControlGranted && fps == settings.extra.maxfps && fps > 0 && workMs >= 0.9 * 1000.0 / fps) {
    pacer.running = false;
    lastPaceEndMs = now;
    return;
  }
  double wait = PaceWaitMs(&pacer, now, fps);
  const double wakeAt = now + wait;
  while (wait >= 1.0) {
    if (InputWaiting()) {
      // The answer to a key press should not wait out a slow rest frame.
      pacer.running = false;
      break;
    }
    SDL_Delay(static_cast<Uint32>(wait < PACE_WAKE_MS ? wait : PACE_WAKE_MS));
    wait = wakeAt - SDL_GetTicks();
  }
  lastPaceEndMs = SDL_GetTicks();
}
