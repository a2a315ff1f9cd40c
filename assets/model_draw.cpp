// Immediate-mode drawing of models at a key frame or blended between two.
#include "assets/model_draw.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// Reused by every blended draw, so drawing never allocates; the loader's
// limits guarantee that any loaded model fits.
float blendedPositions[MODEL_MAX_VERTICES * 3];
float blendedNormals[MODEL_MAX_TRIANGLES * 9];

// Beyond this many lengths the repeated subtraction would take too long (or
// make no progress at all once time dwarfs the length in float precision).
constexpr float WRAP_MAX_STEPS = 4096.0f;

const ModelAnimation* FindAnimation(const Model* model, int animation) {
  if (!model || animation < 0 || animation >= model->animationCount || !model->animations) return nullptr;
  return &model->animations[animation];
}

// Sends positions and normals with y and z exchanged: files have z up, the scene y.
void EmitTriangles(const Model* model, unsigned int texture, const float* positions, const float* normals) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glBegin(GL_TRIANGLES);
  for (int32_t i = 0; i < model->triangleCount; ++i) {
    const ModelTriangle& triangle = model->triangles[i];
    for (int k = 0; k < 3; ++k) {
      const ModelCorner& corner = triangle.corners[k];
      const float* n = normals + i * 9 + k * 3;
      const float* p = positions + corner.vertex * 3;
      glTexCoord2f(corner.s, corner.t);
      glNormal3f(n[0], n[2], n[1]);
      glVertex3f(p[0], p[2], p[1]);
    }
  }
  glEnd();
}

}  // namespace

void DrawModelFrame(const Model* model, unsigned int texture, int animation, int frame) {
  if (!model || model->vertexCount == 0) return;
  const ModelAnimation* anim = FindAnimation(model, animation);
  if (!anim || anim->frameCount <= 0 || frame < 0 || frame >= anim->frameCount) return;
  EmitTriangles(model, texture, anim->frames[frame].positions, anim->frames[frame].normals);
}

void DrawModelAnimated(const Model* model, unsigned int texture, int animation, float time) {
  if (!model || model->vertexCount == 0) return;
  const ModelAnimation* anim = FindAnimation(model, animation);
  if (!anim || anim->frameCount <= 0) return;
  const float q = time / anim->frameDuration;
  // No usable length (zero, negative or not finite duration) or an unusable
  // time: show the first key frame rather than index outside the frames.
  if (!(anim->frameDuration > 0.0f) || !std::isfinite(q) || q < 0.0f) {
    DrawModelFrame(model, texture, animation, 0);
    return;
  }
  int i0 = q < static_cast<float>(anim->frameCount) ? static_cast<int>(q) : anim->frameCount - 1;
  float w = q - static_cast<float>(i0);
  // A time just below the length may round to q == frameCount: that is the
  // end of the blend back to key frame 0.
  if (w > 1.0f) w = 1.0f;
  const int i1 = i0 + 1 == anim->frameCount ? 0 : i0 + 1;
  const ModelFrame& a = anim->frames[i0];
  const ModelFrame& b = anim->frames[i1];
  const float keep = 1.0f - w;
  const int positionCount = model->vertexCount * 3;
  for (int i = 0; i < positionCount; ++i) blendedPositions[i] = keep * a.positions[i] + w * b.positions[i];
  // Not renormalised: GL_NORMALIZE restores the length.
  const int normalCount = model->triangleCount * 9;
  for (int i = 0; i < normalCount; ++i) blendedNormals[i] = keep * a.normals[i] + w * b.normals[i];
  EmitTriangles(model, texture, blendedPositions, blendedNormals);
}

void WrapAnimationTime(float* time, const Model* model, int animation) {
  const ModelAnimation* anim = FindAnimation(model, animation);
  if (!anim) return;
  const float length = static_cast<float>(anim->frameCount) * anim->frameDuration;
  if (!(length > 0.0f) || !std::isfinite(length)) return;   // cannot loop: left as it is
  float t = *time;
  if (!std::isfinite(t)) {
    *time = 0.0f;
    return;
  }
  if (t >= length) {
    if (t / length > WRAP_MAX_STEPS) t = std::fmod(t, length);
    while (t >= length) t -= length;
  } else if (t < 0.0f) {
    if (-t / length > WRAP_MAX_STEPS) t = std::fmod(t, length);
    while (t < 0.0f) t += length;
    // A tiny negative time plus the length can round up to the length itself.
    if (t >= length) t = 0.0f;
  } else {
    return;   // already in range: untouched
  }
  *time = t;
}
