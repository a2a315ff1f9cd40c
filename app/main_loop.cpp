#include "app/main_loop.h"

#include <SDL.h>
#include <cstdlib>

#include "app/controls.h"
#include "flow/menu_keys.h"
#include "app/frame_timer.h"
#include "app/replay.h"
#include "app/screenshot.h"
#include "app/startup.h"
#include "flow/game_state.h"
#include "scene/interpolation.h"
#include "settings/settings.h"
#include "sim/step.h"

// The keys a joystick stands for, by assignjoy: the first row is unused.
struct JoystickKeys {
  SDLKey left, right, up, down;
  SDLKey buttons[3];
};
static const JoystickKeys JOYSTICK_KEYS[3] = {
    {SDLK_UNKNOWN, SDLK_UNKNOWN, SDLK_UNKNOWN, SDLK_UNKNOWN, {SDLK_UNKNOWN, SDLK_UNKNOWN, SDLK_UNKNOWN}},
    {SDLK_KP4, SDLK_KP6, SDLK_KP8, SDLK_KP2, {SDLK_KP5, SDLK_KP0, SDLK_KP_ENTER}},
    {SDLK_a, SDLK_d, SDLK_w, SDLK_x, {SDLK_s, SDLK_TAB, SDLK_LCTRL}},
};

// Only the first joystick counts, and only when it is assigned to a player.
static const JoystickKeys* AssignedJoystick(int which) {
  if (which != 0) return nullptr;
  if (settings.assignjoy != 1 && settings.assignjoy != 2) return nullptr;
  return &JOYSTICK_KEYS[settings.assignjoy];
}

static void JoystickAxis(const SDL_JoyAxisEvent& motion) {
  const JoystickKeys* keys = AssignedJoystick(motion.which);
  if (!keys) return;
  SDLKey positive, negative;
  if (motion.axis == 0) {
    positive = keys->right;
    negative = keys->left;
  } else if (motion.axis == 1) {
    positive = keys->down;
    negative = keys->up;
  } else {
    return;
  }
  if (motion.value >= JOYSTICK_DEAD_ZONE) {
    SetControl(positive, true);
  } else if (motion.value <= -JOYSTICK_DEAD_ZONE) {
    SetControl(negative, true);
  } else {
    SetControl(positive, false);
    SetControl(negative, false);
  }
}

static void JoystickButton(const SDL_JoyButtonEvent& button) {
  const JoystickKeys* keys = AssignedJoystick(button.which);
  if (!keys || button.state != SDL_PRESSED || button.button > 2) return;
  // Release first, so that every button press counts as a new press even while held.
  SetControl(keys->buttons[button.button], false);
  SetControl(keys->buttons[button.button], true);
}

void DispatchEvent(const SDL_Event& event) {
  if (ReplayTakesEvent(event)) return;   // a playback takes the keys
  switch (event.type) {
    case SDL_ACTIVEEVENT:
      if (event.active.gain != 0 && event.active.state == SDL_APPMOUSEFOCUS && refreshFixEnabled) {
        RestoreRefreshRate(static_cast<unsigned int>(desktopRefreshRate));
      }
      break;
    case SDL_KEYDOWN: {
      SDLKey key = event.key.keysym.sym;
      if (key == SDLK_F4 && (event.key.keysym.mod & (KMOD_LALT | KMOD_RALT))) {
        std::exit(0);
      } else if (key == SDLK_F12) {
        RequestScreenshot();
      } else if (key == SDLK_F11) {
        showFps = !showFps;
      } else if (gameState == GAME_PLAY && (key == SDLK_ESCAPE || key == SDLK_SPACE)) {
        QueuePlayKey(key);   // part of the next step's input
      } else if (gameState == GAME_MENU || key == SDLK_ESCAPE || key == SDLK_SPACE) {
        HandleMenuKey(key);
      } else {
        SetControl(key, true);
      }
      break;
    }
    case SDL_KEYUP:
      SetControl(event.key.keysym.sym, false);
      break;
    case SDL_JOYAXISMOTION:
      JoystickAxis(event.jaxis);
      break;
    case SDL_JOYBUTTONDOWN:
      JoystickButton(event.jbutton);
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
  if (PlaybackPaused()) SDL_Delay(10);   // nothing moves: no need to draw flat out
  if (PlaybackTimesFrames()) {
    // A timedemo times the drawing: one step a frame, as fast as it draws.
    if (!RunStep()) return;
  } else {
    RunOwedSteps(frameSeconds);
  }
  // What drawing animates by itself (the title scene, sparks) runs in real time.
  frameDelta = frameSeconds;
  DrawBlendedFrame(PlaybackTimesFrames() ? 1.0f : StepBlend());
}
