// Drawing of models at a key frame or blended between two: indexed corner
// arrays, or corner by corner in the reference path.
#include "assets/model_draw.h"

#include <GL/gl.h>

#include <cmath>

#include "assets/model_mesh.h"

bool referenceDrawing = false;

namespace {

// Reused by every blended draw, so drawing never allocates; the loader's
// limits guarantee that any loaded model fits.
float blendedPositions[MODEL_MAX_VERTICES * 3];
float blendedNormals[MODEL_MAX_TRIANGLES * 9];
// The corners of one draw in scene axes, ready for glDrawElements.
float cornerPositions[MODEL_MAX_TRIANGLES * 3 * 3];
float cornerNormals[MODEL_MAX_TRIANGLES * 3 * 3];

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

// One call for the whole model. The arrays are switched off again so that
// no later draw reads stale pointers.
void DrawCorners(const Model* model, unsigned int texture, const float* positions, const float* normals) {
  const ModelMesh* mesh = model->mesh;
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, positions);
  glNormalPointer(GL_FLOAT, 0, normals);
  glTexCoordPointer(2, GL_FLOAT, 0, mesh->texCoords);
  glDrawElements(GL_TRIANGLES, model->triangleCount * 3, GL_UNSIGNED_SHORT, mesh->indices);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

bool UsesArrays(const Model* model) { return !referenceDrawing && model->mesh && model->mesh->cornerCount > 0; }

// A key frame's corners in scene axes.
void GatherFrame(const Model* model, const ModelFrame& frame) {
  const ModelMesh* mesh = model->mesh;
  for (int32_t c = 0; c < mesh->cornerCount; ++c) {
    const float* p = frame.positions + mesh->vertexOf[c] * 3;
    const float* n = frame.normals + mesh->normalOf[c] * 3;
    float* position = cornerPositions + c * 3;
    float* normal = cornerNormals + c * 3;
    position[0] = p[0], position[1] = p[2], position[2] = p[1];
    normal[0] = n[0], normal[1] = n[2], normal[2] = n[1];
  }
}

// The same sums as the reference blend, element by element, so the corners
// get bit for bit the values the reference sends.
void GatherBlend(const Model* model, const ModelFrame& a, const ModelFrame& b, float keep, float w) {
  const ModelMesh* mesh = model->mesh;
  for (int32_t c = 0; c < mesh->cornerCount; ++c) {
    const int32_t v = mesh->vertexOf[c] * 3;
    const int32_t m = mesh->normalOf[c] * 3;
    float* position = cornerPositions + c * 3;
    float* normal = cornerNormals + c * 3;
    position[0] = keep * a.positions[v] + w * b.positions[v];
    position[1] = keep * a.positions[v + 2] + w * b.positions[v + 2];
    position[2] = keep * a.positions[v + 1] + w * b.positions[v + 1];
    normal[0] = keep * a.normals[m] + w * b.normals[m];
    normal[1] = keep * a.normals[m + 2] + w * b.normals[m + 2];
    normal[2] = keep * a.normals[m + 1] + w * b.normals[m + 1];
  }
}

}  // namespace

void DrawModelFrame(const Model* model, unsigned int texture, int animation, int frame) {
  if (!model || model->vertexCount == 0) return;
  const ModelAnimation* anim = FindAnimation(model, animation);
  if (!anim || anim->frameCount <= 0 || frame < 0 || frame >= anim->frameCount) return;
  const ModelFrame& keyFrame = anim->frames[frame];
  if (!UsesArrays(model)) {
    EmitTriangles(model, texture, keyFrame.positions, keyFrame.normals);
    return;
  }
  if (model->mesh->staticPositions) {
    DrawCorners(model, texture, model->mesh->staticPositions, model->mesh->staticNormals);
    return;
  }
  GatherFrame(model, keyFrame);
  DrawCorners(model, texture, cornerPositions, cornerNormals);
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
  if (UsesArrays(model)) {
    GatherBlend(model, a, b, keep, w);
    DrawCorners(model, texture, cornerPositions, cornerNormals);
    return;
  }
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
