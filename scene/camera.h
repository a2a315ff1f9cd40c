// The side-scrolling camera's look-at point and the screen's brightness.
#pragma once

// Whole run; cameraX and scrollLimit are reset at every stage start by the game flow.
// cameraX, cameraY and scrollLimit are fields of the game record.
extern float& cameraX;       // x of the look-at point; only moves forward during a stage
extern float& cameraY;       // y of the look-at point
extern float cameraHeight;   // height of the look-at point
extern float& scrollLimit;   // x that cameraX may not pass; advances in steps of 8
extern float fadeLevel;      // brightness, 0 black .. 1 full
