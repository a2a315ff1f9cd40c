// Draws the sparks of landed blows, with the potion blasts.
#pragma once

// Additive stars facing the camera at each spark that still shows (the frame
// ages them, with or without high detail). Leaves blending off, lighting and texturing on and
// depth writes on, as the blasts do.
void DrawHitSparks();
