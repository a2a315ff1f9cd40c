#include "app/main_loop.h"

#include <SDL.h>
#include <cstdlib>

#include "app/controls.h"
#include "flow/menu_keys.h"
#include "app/frame_timer.h"
#include "app/joysticks.h"
#include "app/pace.h"
#include "app/replay.h"
#include "app/screenshot.h"
#include "app/startup.h"
#include "flow/game_state.h"
#include "flow/options_page.h"
#include "netplay/net_game.h"
#include "scene/frame.h"
#include "scene/interpolation.h"
#include "settings/settings.h"
#include "sim/step.h"

void DispatchEvent(const SDL_Event& event) {
  if (ReplayTakesEvent(event)) return;   // a playback takes the keys
  switch (event.type) {
    case SDL_ACTIVEEVENT:
      if (event.active.gain != 0) RepaintFrame();   // back from an icon: the picture may be gone
      if (event.active.gain != 0 && event.active.state == SDL_APPMOUSEFOCUS && refreshFixEnabled) {
        RestoreRefreshRate(static_cast<unsigned int>(desktopRefreshRate));
      }
      // Through the pause key, so that a recording holds the pause like any other;
      // never in a network game, where it would stop the partner's game too.
      if (NetworkGamePhase() != NET_GAME_PLAYING && FocusLossPauses(event.active)) QueuePlayKey(SDLK_SPACE);
      break;
    case SDL_MOUSEMOTION:
      ShowPointerOverMenus();
      break;
    case SDL_VIDEOEXPOSE:
    case SDL_VIDEORESIZE:
      RepaintFrame();   // a still frame skips its swap: what the window lost is drawn again
      break;
    case SDL_KEYDOWN: {
      SDLKey key = event.key.keysym.sym;
      if (key == SDLK_F4 && (event.key.keysym.mod & (KMOD_LALT | KMOD_RALT))) {
        std::exit(0);
      } else if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.key.keysym.mod & (KMOD_LALT | KMOD_RALT))) {
        ToggleFullScreen();
        RepaintFrame();
      } else if (key == SDLK_F12) {
        RequestScreenshot();
      } else if (key == SDLK_F11) {
        showFps = !showFps;
      } else if ((NetworkGamePhase() == NET_GAME_WAITING || NetworkGameEndsOnEscape()) && key == SDLK_ESCAPE) {
        CancelNetworkGame();
      } else if (NetworkGamePhase() == NET_GAME_PLAYING) {
        // Every key is this player's: Space and Escape reach both games' play.
        if (key == SDLK_ESCAPE || key == SDLK_SPACE)
          QueuePlayKey(key);
        else
          SetControl(key, true);
      } else if (gameState == GAME_PLAY && (key == SDLK_ESCAPE || key == SDLK_SPACE)) {
        QueuePlayKey(key);   // part of the next step's input
      } else if (gameState == GAME_MENU || key == SDLK_ESCAPE || key == SDLK_SPACE) {
        HandleMenuKey(event.key.keysym);
      } else {
        SetControl(key, true);
      }
      break;
    }
    case SDL_KEYUP:
      SetControl(event.key.keysym.sym, false);
      break;
    case SDL_JOYAXISMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
      HandleJoystickEvent(event);
      break;
    case SDL_QUIT:
      std::exit(0);
    default:
      break;
  }
}

void MeasureFrame() {
  UpdateFrameTimer(&frameDelta);
  CountFrame();   // before the clamp, so the frame rate shows real time
  if (frameDelta > MAX_FRAME_DELTA) frameDelta = MAX_FRAME_DELTA;
}

void RunFrame() {
  MeasureFrame();
  const float frameSeconds = frameDelta;
  const bool held = PlaybackPaused();   // nothing moves: the pace rests
  const bool network = RunNetworkFrame(frameSeconds);
  if (network) {
    // The network game stepped play.
  } else if (PlaybackTimesFrames()) {
    // A timedemo times the drawing: one step a frame, as fast as it draws.
    if (!RunStep()) return;
  } else {
    // Nothing is on screen before the start state's one step (it opens the
    // main menu): that step runs in the first frame, not a frame's period
    // of sleep later, when real time would first owe it.
    if (gameState == GAME_START && !PlaybackRunning()) RunStep();
    RunOwedSteps(frameSeconds);
  }
  // What drawing animates by itself (the title scene, sparks) runs in real time.
  frameDelta = PlaybackDrawsOnStepClock() ? STEP_SECONDS : frameSeconds;
  if (PlaybackShotDue()) RequestScreenshot();
  static bool firstFrame = true;
  if (firstFrame) StartupMark("first frame's steps run (the menu scene loaded)");
  firstFrame = false;
  DrawBlendedFrame(network ? NetworkStepBlend() : PlaybackTimesFrames() ? 1.0f : StepBlend());
  PaceFrame(!held);
}
