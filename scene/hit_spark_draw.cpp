#include "scene/hit_spark_draw.h"

#include <GL/gl.h>

#include <cmath>

#include "scene/hit_sparks.h"

namespace {

constexpr int RAY_COUNT = 7;
constexpr int CORE_SEGMENTS = 10;
constexpr float TOWARD_EYE = 0.45f;   // drawn in front of the body it struck
constexpr float PI_F = 3.14159265f;

struct Axis {
  float x, y, z;
};

void Vertex(const float centre[3], const Axis& right, const Axis& up, float a, float b) {
  glVertex3f(centre[0] + right.x * a + up.x * b, centre[1] + right.y * a + up.y * b,
             centre[2] + right.z * a + up.z * b);
}

void DrawSpark(const HitSpark& spark, const Axis& right, const Axis& up, const Axis& back) {
  const float u = spark.age / HitSparkSeconds(spark);   // 0 when struck, 1 when gone
  const float bright = 1.0f - u * u;
  // A light blow's spark is small: it marks the blow and leaves the victim in sight.
  const float size = (0.32f + 0.38f * std::sqrt(u)) * spark.scale * (HitSparkHeavy(spark) ? 1.0f : LIGHT_SPARK_SIZE);
  // OpenGL takes game positions as (x, height, y).
  const float centre[3] = {spark.x + back.x * TOWARD_EYE, spark.z + back.y * TOWARD_EYE,
                           spark.y + back.z * TOWARD_EYE};
  // Rays: thin wedges, alternately long and short, turned differently for each spark.
  const float turn = static_cast<float>(spark.turn % 7) * (2.0f * PI_F / RAY_COUNT / 7.0f) + 0.2f;
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < RAY_COUNT; ++i) {
    const float angle = turn + i * 2.0f * PI_F / RAY_COUNT;
    const float length = size * (i % 2 == 0 ? 1.0f : 0.62f);
    const float c = std::cos(angle), s = std::sin(angle);
    const float half = 0.045f;
    glColor4f(1.0f, 0.97f, 0.8f, bright);
    Vertex(centre, right, up, -s * half, c * half);
    Vertex(centre, right, up, s * half, -c * half);
    glColor4f(1.0f, 0.55f, 0.1f, 0.0f);
    Vertex(centre, right, up, c * length, s * length);
  }
  glEnd();
  // The core: a white-hot disc that fades to nothing at its rim.
  glBegin(GL_TRIANGLE_FAN);
  glColor4f(1.0f, 1.0f, 0.92f, bright);
  Vertex(centre, right, up, 0.0f, 0.0f);
  glColor4f(1.0f, 0.75f, 0.3f, 0.0f);
  for (int i = 0; i <= CORE_SEGMENTS; ++i) {
    const float angle = i * 2.0f * PI_F / CORE_SEGMENTS;
    Vertex(centre, right, up, std::cos(angle) * size * 0.4f, std::sin(angle) * size * 0.4f);
  }
  glEnd();
}

}  // namespace

void DrawHitSparks() {
  bool any = false;
  for (const HitSpark& spark : hitSparks) any = any || HitSparkShows(spark);
  if (any) {
    // The camera's axes in the world, from the rows of the model-view rotation.
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const Axis right{m[0], m[4], m[8]}, up{m[1], m[5], m[9]}, back{m[2], m[6], m[10]};
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);   // adds light
    glEnable(GL_BLEND);
    for (const HitSpark& spark : hitSparks)
      if (HitSparkShows(spark)) DrawSpark(spark, right, up, back);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glDepthMask(GL_TRUE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  }
}
