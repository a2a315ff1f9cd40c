// The overlay of play (hero panels, messages, frame rate) in a 640 x 480 screen space.
#pragma once

#include "settings/texts.h"
#include "sim/game_record.h"

// Bytes of one overlay text, zero included: a whole language entry fits, the
// long information pages among them.
constexpr int OVERLAY_TEXT_SIZE = TEXT_LINE_SIZE;
constexpr int HUD_ITEM_CAPACITY = 64;     // quads and texts of one overlay frame

// One thing to draw on the overlay: a textured quad or a line of text.
// Quads span x0..x1 and y0..y1 (y up); s0/s1 are the texture s at x0/x1 and
// t0/t1 the texture t at y0 (bottom) and y1 (top).
struct OverlayItem {
  bool isText;
  bool untextured;                 // a plain quad or triangle in its colour (frames, bars, the arrow)
  bool isTriangle;                 // corners (x0, y0), (x1, y1), (x2, y2), counter-clockwise (the back is culled)
  float scale;                     // of a text: 1 normal size; 0 counts as 1
  float x2, y2;
  unsigned int texture;            // GL texture name of a quad
  float x0, y0, x1, y1;            // quad corners, or (x0, y0) where a text starts
  float s0, s1, t0, t1;            // texture coordinates of a quad
  float red, green, blue, alpha;
  char text[OVERLAY_TEXT_SIZE];
};

struct OverlayList {
  int count;
  OverlayItem items[HUD_ITEM_CAPACITY];
};

// The "go on" arrow shows once the screen has been clear this long.
constexpr float GO_ON_DELAY = 1.0f;
// True when no living enemy is left in view, some are still ahead and the
// camera can move on.
bool ScreenClearToGoOn();

// The quit prompt's clock, which ends an unanswered prompt after 2 s of play;
// true while the prompt stands. Part of play: the game's step runs it.
bool AdvanceQuitPrompt(FlowRecord& flow);
// Everything DrawHud would draw this frame, in drawing order, without any GL call.
// Advances the frame-rate counters as DrawHud does.
void BuildHud(OverlayList* list);
// The frame-rate text alone (resets the counters after a quarter second).
void BuildFps(OverlayList* list);
// Draws a list in the current orthographic projection.
void DrawOverlayList(const OverlayList* list);

// Draws the overlay of play and restores the 3D state afterwards.
void DrawHud();
// Draws the frame-rate text into an overlay that the caller has set up.
void DrawFps();
