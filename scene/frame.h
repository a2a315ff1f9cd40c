// One frame of play: the camera follows the heroes, the lights are placed,
// the stage, its actors, effects and overlay are drawn and presented.
#pragma once

struct Actor;

constexpr float CAMERA_LOOK_HEIGHT = 5.0f;   // height of the look-at point
constexpr float CAMERA_SPEED = 6.0f;         // units per second the camera scrolls forward
constexpr float CAMERA_LEAD_STEP = 4.0f;     // the camera aims at the next multiple of this ahead of the lead hero
constexpr float CAMERA_MAX_BEHIND = 4.0f;    // nobody present is left further behind the look-at point
constexpr float SCROLL_LIMIT_STEP = 8.0f;    // the scroll limit advances by this much
constexpr float OPAQUE_DRAW_AHEAD = 9.0f;    // opaque actors this far ahead of the look-at point are not drawn

// Counts for the camera: active, and alive or with a life left to respawn with.
bool ActorPresent(const Actor& actor);
// Drawn in the blended pass: invulnerable, or wearing the ghostly raider skin.
bool ActorTranslucent(const Actor& actor);

// Moves the camera and the scroll limit after the heroes for this step,
// without any GL call; the game's step runs it after the actors.
void UpdateCamera();

// The light colours for a brightness level; night is stages above 2 in play.
struct FadeColours {
  bool night;
  float worldAmbient[4];   // GL_LIGHT0 and GL_LIGHT1
  float worldDiffuse[4];
  float lampAmbient[4];    // GL_LIGHT2 and GL_LIGHT3; only at night
  float lampDiffuse[4];
};
FadeColours FadeColoursFor(float level);

// Sets the light colours for brightness level 0 (black) .. 1 (full), and fadeLevel.
void SetFadeLevel(float level);
// Draws and presents one frame of play from where the camera stands. A paused
// game's frame that would show the very picture presented last is neither
// drawn nor swapped: the window still shows it.
void DrawStageFrame();
// The window's picture was lost or changed size (uncovered, resized, a mode
// switch): the next frame is drawn whatever it shows.
void RepaintFrame();
