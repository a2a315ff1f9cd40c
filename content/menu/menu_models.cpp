// The title scene's seven models. The camera stands at file (-4.5, 0.5) at
// height 0.4 and looks along +x at (0, 0.5, 0); the backdrop is the plane x = 0.
// So file x is depth, file y runs left to right on screen and z is height.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "content/menu/menu_scene.h"
#include "content/writers/writers.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr int WATER_FRAMES = 10;             // 10 x 1.5 s: the 15 s water clock loops without a seam
constexpr float WATER_FRAME_DURATION = 1.5f;

// The pool the water fills: an ellipse in the middle distance.
constexpr float POOL_X = -1.3f, POOL_Y = 1.05f, POOL_RX = 0.6f, POOL_RY = 0.58f;

struct Vec3 {
  float x, y, z;
};
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 Normalize(Vec3 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0 ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{0, 0, 1};
}

float SmoothStep(float edge0, float edge1, float x) {
  float t = (x - edge0) / (edge1 - edge0);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return t * t * (3 - 2 * t);
}

struct Corner {
  int vertex;
  float s, t;
};
using Triangle = std::array<Corner, 3>;   // counter-clockwise seen from outside

// One key frame of a mesh: positions and smooth outward normals per vertex.
struct Shape {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
};

// Area-weighted vertex normals of the triangles.
void SmoothNormals(Shape& shape, const std::vector<Triangle>& triangles) {
  shape.normals.assign(shape.positions.size(), Vec3{0, 0, 0});
  for (const Triangle& tri : triangles) {
    const Vec3 a = shape.positions[tri[0].vertex], b = shape.positions[tri[1].vertex],
               c = shape.positions[tri[2].vertex];
    const Vec3 n = Cross(b - a, c - a);
    for (const Corner& corner : tri) shape.normals[corner.vertex] = shape.normals[corner.vertex] + n;
  }
  for (Vec3& n : shape.normals) n = Normalize(n);
}

// The game mirrors file axes into GL's, so each triangle is written with its
// corners reversed (clockwise seen from outside in file axes).
ModelData Encode(const std::vector<Triangle>& triangles, const std::vector<Shape>& frames, float frameDuration) {
  ModelData model;
  model.vertexCount = static_cast<int32_t>(frames[0].positions.size());
  for (const Triangle& tri : triangles) {
    ModelTriangleData data;
    for (int k = 0; k < 3; ++k) {
      const Corner& corner = tri[2 - k];
      data.corners[k].vertex = static_cast<uint16_t>(corner.vertex);
      data.corners[k].s = corner.s;
      data.corners[k].t = corner.t;
    }
    model.triangles.push_back(data);
  }
  ModelAnimationData animation;
  animation.frameDuration = frameDuration;
  for (const Shape& shape : frames) {
    ModelFrameData frame;
    for (const Vec3& p : shape.positions) frame.positions.insert(frame.positions.end(), {p.x, p.y, p.z});
    for (const Triangle& tri : triangles) {
      for (int k = 0; k < 3; ++k) {
        const Vec3 n = shape.normals[tri[2 - k].vertex];
        frame.normals.insert(frame.normals.end(), {n.x, n.y, n.z});
      }
    }
    animation.frames.push_back(frame);
  }
  model.animations.push_back(animation);
  return model;
}

// A grid over x0..x1 (columns) and y0..y1 (rows), facing up, with texture
// coordinates s across y and t across x scaled by the given repeats.
std::vector<Triangle> GridTriangles(int columns, int rows, float sRepeat, float tRepeat) {
  std::vector<Triangle> triangles;
  auto index = [&](int i, int j) { return j * (columns + 1) + i; };
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      auto corner = [&](int ci, int cj) {
        return Corner{index(ci, cj), sRepeat * cj / rows, tRepeat * (1.0f - static_cast<float>(ci) / columns)};
      };
      // +x then +y from a corner turns counter-clockwise seen from above.
      triangles.push_back({corner(i, j), corner(i + 1, j), corner(i + 1, j + 1)});
      triangles.push_back({corner(i, j), corner(i + 1, j + 1), corner(i, j + 1)});
    }
  }
  return triangles;
}

std::vector<Vec3> GridPositions(int columns, int rows, float x0, float x1, float y0, float y1,
                                const std::function<float(float, float)>& height) {
  std::vector<Vec3> positions;
  for (int j = 0; j <= rows; ++j) {
    for (int i = 0; i <= columns; ++i) {
      const float x = x0 + (x1 - x0) * i / columns;
      const float y = y0 + (y1 - y0) * j / rows;
      positions.push_back({x, y, height(x, y)});
    }
  }
  return positions;
}

bool Write(const ContentContext& context, const char* name, const ModelData& model) {
  const std::string path = context.outputDir + "/models/menu/" + name;
  if (!WriteModelFile(path, model)) {
    std::fprintf(stderr, "menu: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

ModelData Ground() {
  constexpr int COLUMNS = 26, ROWS = 30;
  std::vector<Triangle> triangles = GridTriangles(COLUMNS, ROWS, 1.0f, 1.0f);
  Shape shape;
  shape.positions = GridPositions(COLUMNS, ROWS, -2.9f, 0.1f, -1.4f, 2.4f, MenuGroundHeight);
  SmoothNormals(shape, triangles);
  return Encode(triangles, {shape}, 0.1f);
}

float Wave(float x, float y, float phase) {
  return 0.006f * std::sin(9.0f * x + 6.0f * y + phase) + 0.004f * std::sin(-5.0f * x + 11.0f * y + 2.0f * phase) +
         0.003f * std::sin(13.0f * x - 4.0f * y + 3.0f * phase);
}

ModelData Water() {
  constexpr int COLUMNS = 18, ROWS = 22;
  std::vector<Triangle> triangles = GridTriangles(COLUMNS, ROWS, 2.0f, 1.5f);
  std::vector<Shape> frames;
  for (int k = 0; k < WATER_FRAMES; ++k) {
    // Whole turns of every wave over the ten frames, so frame 10 would be frame 0.
    const float phase = 2.0f * PI * k / WATER_FRAMES;
    Shape shape;
    shape.positions = GridPositions(COLUMNS, ROWS, POOL_X - POOL_RX - 0.05f, POOL_X + POOL_RX + 0.05f,
                                    POOL_Y - POOL_RY - 0.05f, POOL_Y + POOL_RY + 0.05f,
                                    [&](float x, float y) { return MENU_WATER_LEVEL + Wave(x, y, phase); });
    SmoothNormals(shape, triangles);
    frames.push_back(shape);
  }
  return Encode(triangles, frames, WATER_FRAME_DURATION);
}

// A body of revolution from the profile (radius, height above the base),
// bottom first, closed at both ends, scaled by `scale`: standing on the ground
// at (cx, cy), or lying on its side with its base at (cx, cy) and its neck
// toward +y (the right of the screen).
ModelData Bottle(float cx, float cy, const std::vector<std::array<float, 2>>& profile, float scale, bool lying) {
  constexpr int SEGMENTS = 18;
  float widest = 0.0f;
  for (const auto& ring : profile) widest = std::max(widest, ring[0] * scale);
  const float length = profile.back()[1] * scale;
  const float base = lying ? MenuGroundHeight(cx, cy + 0.5f * length) + widest - 0.015f
                           : MenuGroundHeight(cx, cy) - 0.012f;
  // Standing: (r cos a, r sin a, h); lying: that turned a quarter about x, so
  // the winding stays counter-clockwise from outside.
  auto place = [&](float r, float angle, float h) {
    r *= scale;
    h *= scale;
    if (lying) return Vec3{cx + r * std::cos(angle), cy + h, base - r * std::sin(angle)};
    return Vec3{cx + r * std::cos(angle), cy + r * std::sin(angle), base + h};
  };
  const int rings = static_cast<int>(profile.size());
  Shape shape;
  std::vector<Triangle> triangles;
  // Texture t follows the profile's length, top 0 to bottom 1; s goes once around.
  std::vector<float> along(rings, 0.0f);
  for (int i = 1; i < rings; ++i) {
    along[i] = along[i - 1] + std::hypot(profile[i][0] - profile[i - 1][0], profile[i][1] - profile[i - 1][1]);
  }
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j <= SEGMENTS; ++j) {
      const float angle = 2.0f * PI * j / SEGMENTS;
      shape.positions.push_back(place(profile[i][0], angle, profile[i][1]));
    }
  }
  const int bottomCentre = static_cast<int>(shape.positions.size());
  shape.positions.push_back(place(0.0f, 0.0f, profile.front()[1]));
  const int topCentre = static_cast<int>(shape.positions.size());
  shape.positions.push_back(place(0.0f, 0.0f, profile.back()[1]));
  auto index = [&](int i, int j) { return i * (SEGMENTS + 1) + j; };
  auto corner = [&](int i, int j) {
    return Corner{index(i, j), static_cast<float>(j) / SEGMENTS, 1.0f - along[i] / along[rings - 1]};
  };
  for (int i = 0; i + 1 < rings; ++i) {
    for (int j = 0; j < SEGMENTS; ++j) {
      // Around (+angle) then up turns counter-clockwise seen from outside.
      triangles.push_back({corner(i, j), corner(i, j + 1), corner(i + 1, j + 1)});
      triangles.push_back({corner(i, j), corner(i + 1, j + 1), corner(i + 1, j)});
    }
  }
  for (int j = 0; j < SEGMENTS; ++j) {
    triangles.push_back({Corner{bottomCentre, 0.5f, 0.98f}, corner(0, j + 1), corner(0, j)});
    triangles.push_back({Corner{topCentre, 0.5f, 0.02f}, corner(rings - 1, j), corner(rings - 1, j + 1)});
  }
  SmoothNormals(shape, triangles);
  // The seam's duplicated vertices share one normal, so the seam stays smooth.
  for (int i = 0; i < rings; ++i) {
    const Vec3 n = Normalize(shape.normals[index(i, 0)] + shape.normals[index(i, SEGMENTS)]);
    shape.normals[index(i, 0)] = shape.normals[index(i, SEGMENTS)] = n;
  }
  return Encode(triangles, {shape}, 0.1f);
}

// A clump of crossed upright cards, each drawn from both sides.
ModelData Grass(float cx, float cy, float width, float height, int cards, float turn) {
  Shape shape;
  std::vector<Triangle> triangles;
  for (int c = 0; c < cards; ++c) {
    const float angle = turn + PI * c / cards;
    const float dx = 0.5f * width * std::cos(angle), dy = 0.5f * width * std::sin(angle);
    const float lean = 0.03f * std::sin(3.0f * c + turn);
    const float h = height * (0.85f + 0.15f * std::cos(2.0f * c));
    const Vec3 left{cx - dx, cy - dy, MenuGroundHeight(cx - dx, cy - dy) - 0.02f};
    const Vec3 right{cx + dx, cy + dy, MenuGroundHeight(cx + dx, cy + dy) - 0.02f};
    const int base = static_cast<int>(shape.positions.size());
    shape.positions.push_back(left);
    shape.positions.push_back(right);
    shape.positions.push_back({right.x + lean, right.y, right.z + h});
    shape.positions.push_back({left.x + lean, left.y, left.z + h});
    // Each card takes a quarter of the texture's width, so the clump is not a row of copies.
    const float s0 = 0.25f * (c % 4), s1 = s0 + 0.25f;
    const Corner bl{base, s0, 1.0f}, br{base + 1, s1, 1.0f}, tr{base + 2, s1, 0.0f}, tl{base + 3, s0, 0.0f};
    triangles.push_back({bl, br, tr});
    triangles.push_back({bl, tr, tl});
    triangles.push_back({bl, tr, br});
    triangles.push_back({bl, tl, tr});
  }
  // Cards lit like the ground under them rather than by their flat sides.
  shape.normals.assign(shape.positions.size(), Normalize({-0.3f, 0.0f, 1.0f}));
  return Encode(triangles, {shape}, 0.1f);
}

}  // namespace

float MenuGroundHeight(float x, float y) {
  // A bank that rises towards the backdrop, a basin for the pool and some unevenness.
  float h = -0.44f + 0.3f * SmoothStep(-1.0f, 0.1f, x);
  const float dx = (x - POOL_X) / POOL_RX, dy = (y - POOL_Y) / POOL_RY;
  const float d = std::sqrt(dx * dx + dy * dy);
  h -= 0.17f * (1.0f - SmoothStep(0.55f, 1.05f, d));
  h += 0.018f * std::sin(5.3f * x + 1.7f) * std::sin(4.1f * y + 0.4f) + 0.01f * std::sin(13.0f * x - 9.0f * y);
  // Two low stones at the water's edge.
  h += 0.07f * std::exp(-((x + 0.8f) * (x + 0.8f) + (y - 0.5f) * (y - 0.5f)) / 0.02f);
  h += 0.05f * std::exp(-((x + 1.75f) * (x + 1.75f) + (y - 1.62f) * (y - 1.62f)) / 0.015f);
  return h;
}

bool WriteMenuModels(const ContentContext& context) {
  // The tall slim bottle on the left, the round flask on the right.
  const std::vector<std::array<float, 2>> slim = {
      {0.075f, 0.0f},  {0.085f, 0.02f}, {0.088f, 0.12f}, {0.086f, 0.24f}, {0.07f, 0.3f},
      {0.035f, 0.34f}, {0.028f, 0.4f},  {0.034f, 0.42f}, {0.026f, 0.44f}, {0.024f, 0.5f},
  };
  const std::vector<std::array<float, 2>> round = {
      {0.06f, 0.0f},   {0.11f, 0.03f},  {0.135f, 0.1f},  {0.13f, 0.17f}, {0.1f, 0.235f},
      {0.04f, 0.27f},  {0.032f, 0.33f}, {0.038f, 0.35f}, {0.03f, 0.37f}, {0.028f, 0.42f},
  };
  // The still life keeps low, in the band between the pages' text (which
  // reaches down to about row 360 of the screen) and the logos and credits at
  // the bottom: the slim bottle lies on its side left of the middle, the
  // flask stands small near the camera between the credits and the year logo,
  // and the pool opens behind them on the right.
  return Write(context, "ground.dnm", Ground()) && Write(context, "water.dnm", Water()) &&
         Write(context, "bottle_left.dnm", Bottle(-1.5f, -0.12f, slim, 1.0f, true)) &&
         Write(context, "bottle_right.dnm", Bottle(-2.0f, 0.77f, round, 0.55f, false)) &&
         Write(context, "grass_left.dnm", Grass(-1.62f, -0.28f, 0.3f, 0.16f, 4, 0.3f)) &&
         Write(context, "grass_center.dnm", Grass(-1.95f, 0.5f, 0.34f, 0.16f, 5, 0.9f)) &&
         Write(context, "grass_right.dnm", Grass(-1.15f, 1.72f, 0.36f, 0.18f, 4, 1.7f));
}

bool GenerateMenuScene(const ContentContext& context) {
  return WriteMenuModels(context) && PaintMenuTextures(context);
}
