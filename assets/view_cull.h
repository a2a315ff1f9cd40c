// Leaving out what the camera cannot see: a model's bounding box tested
// against the clip volume on the CPU, before anything is sent to GL.
#pragma once

#include "assets/model.h"

// Column-major 4 x 4 matrices, as GL keeps them.
void MultiplyMatrix(const float a[16], const float b[16], float out[16]);   // out = a * b
void TranslateMatrix(float m[16], float x, float y, float z);             // m = m * translation
void RotateYMatrix(float m[16], float degrees);                           // m = m * rotation about y
void ScaleMatrix(float m[16], float factor);                              // m = m * uniform scale

// True when the box, carried into clip space by toClip, lies wholly beyond
// one plane of the view volume. The box is first grown by a margin, so that
// rounding never drops something the driver would still draw a pixel of.
bool BoxOutsideView(const float toClip[16], const float boxMin[3], const float boxMax[3]);

// The frame's projection times camera, read from GL once a frame of play.
struct ViewCull {
  bool active;        // false: nothing is skipped (reference drawing, or outside a frame)
  float toClip[16];   // world -> clip space
};
extern ViewCull viewCull;

// Reads GL's projection and model-view matrices: call with the camera in place.
void BeginViewCull();
void EndViewCull();
// True when culling is active and the model, placed by toWorld, cannot be seen.
bool ModelOutsideView(const Model* model, const float toWorld[16]);
