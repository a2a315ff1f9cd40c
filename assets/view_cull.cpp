// Bounding-box tests against the view volume, and the frame's matrices they use.
#include "assets/view_cull.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "assets/model_draw.h"
#include "assets/model_mesh.h"

ViewCull viewCull = {false, {}};

namespace {

// Units and fraction of the box's size added on every side: far above the
// difference between these matrices and the driver's, far below a model.
constexpr float BOX_MARGIN = 0.05f;
constexpr float BOX_MARGIN_FRACTION = 0.02f;
constexpr float DEGREES_TO_RADIANS = 3.14159265358979f / 180.0f;

void Identity(float m[16]) {
  std::memset(m, 0, 16 * sizeof(float));
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void MultiplyInPlace(float m[16], const float by[16]) {
  float out[16];
  MultiplyMatrix(m, by, out);
  std::memcpy(m, out, sizeof out);
}

}  // namespace

void MultiplyMatrix(const float a[16], const float b[16], float out[16]) {
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
      out[column * 4 + row] = sum;
    }
  }
}

void TranslateMatrix(float m[16], float x, float y, float z) {
  for (int row = 0; row < 4; ++row) m[12 + row] += m[row] * x + m[4 + row] * y + m[8 + row] * z;
}

void RotateYMatrix(float m[16], float degrees) {
  float r[16];
  Identity(r);
  const float c = std::cos(degrees * DEGREES_TO_RADIANS);
  const float s = std::sin(degrees * DEGREES_TO_RADIANS);
  r[0] = c;
  r[2] = -s;
  r[8] = s;
  r[10] = c;
  MultiplyInPlace(m, r);
}

void ScaleMatrix(float m[16], float factor) {
  for (int i = 0; i < 12; ++i) m[i] *= factor;
}

bool BoxOutsideView(const float toClip[16], const float boxMin[3], const float boxMax[3]) {
  float low[3], high[3];
  for (int k = 0; k < 3; ++k) {
    const float grow = BOX_MARGIN + BOX_MARGIN_FRACTION * (boxMax[k] - boxMin[k]);
    low[k] = boxMin[k] - grow;
    high[k] = boxMax[k] + grow;
  }
  // Bit i of the mask: every corner so far lies beyond plane i
  // (x < -w, x > w, y < -w, y > w, z < -w, z > w).
  unsigned outside = 0x3F;
  for (int corner = 0; corner < 8 && outside; ++corner) {
    const float p[3] = {corner & 1 ? high[0] : low[0], corner & 2 ? high[1] : low[1], corner & 4 ? high[2] : low[2]};
    float clip[4];
    for (int row = 0; row < 4; ++row)
      clip[row] = toClip[row] * p[0] + toClip[4 + row] * p[1] + toClip[8 + row] * p[2] + toClip[12 + row];
    const float w = clip[3];
    unsigned beyond = 0;
    for (int axis = 0; axis < 3; ++axis) {
      if (clip[axis] < -w) beyond |= 1u << (axis * 2);
      if (clip[axis] > w) beyond |= 1u << (axis * 2 + 1);
    }
    outside &= beyond;
  }
  return outside != 0;
}

void BeginViewCull() {
  viewCull.active = false;
  if (referenceDrawing) return;
  float projection[16], camera[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, camera);
  MultiplyMatrix(projection, camera, viewCull.toClip);
  viewCull.active = true;
}

void EndViewCull() { viewCull.active = false; }

bool ModelOutsideView(const Model* model, const float toWorld[16]) {
  if (!viewCull.active || !model || !model->mesh) return false;
  float toClip[16];
  MultiplyMatrix(viewCull.toClip, toWorld, toClip);
  return BoxOutsideView(toClip, model->mesh->boxMin, model->mesh->boxMax);
}
