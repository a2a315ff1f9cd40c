// Drawing of loaded models from their corner arrays, at a key frame or blended in time.
#pragma once

#include "assets/model.h"

// The first way the game drew, kept as the reference its pictures are checked
// against: models corner by corner in immediate mode, text glyph by glyph
// from display lists, and nothing skipped outside the view. Off in play.
extern bool referenceDrawing;

// time in [0, frameCount * frameDuration) of the animation.
void DrawModelAnimated(const Model* model, unsigned int texture, int animation, float time);
void DrawModelFrame(const Model* model, unsigned int texture, int animation, int frame);
// Brings time into [0, length) by repeated subtraction or addition; an
// animation of zero or negative length leaves it unchanged.
void WrapAnimationTime(float* time, const Model* model, int animation);
