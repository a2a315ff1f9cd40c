#include "content/stages/terrain_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "content/cast/cast_math.h"

namespace {

// ---- Meshes ----

// Which faces a mesh keeps. A rise that blocks walking must read as a step,
// so tops and sides become separate pieces with textures of their own.
enum FaceSet {
  ALL_FACES,
  TOP_FACES,     // facing up (and whatever is built with asTop)
  SIDE_FACES,    // everything else
  FRONT_FACES,   // sides facing the camera (+y)
  OTHER_SIDES,   // sides that do not face the camera
};

struct MeshBuilder {
  ModelData model;
  ModelFrameData frame;
  FaceSet keep = ALL_FACES;
  bool asTop = false;   // quads built now count as top faces, whatever they face

  bool Keeps(Vec3 normal) const {
    const bool top = asTop || normal.z > 0.5f;
    const bool front = !top && normal.y > 0.7f;
    switch (keep) {
      case TOP_FACES: return top;
      case SIDE_FACES: return !top;
      case FRONT_FACES: return front;
      case OTHER_SIDES: return !top && !front;
      case ALL_FACES: break;
    }
    return true;
  }

  // a..d run counter-clockwise seen from outside. The game's axis exchange
  // mirrors every mesh, so each triangle is written the other way round.
  void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, const float (&s)[4], const float (&t)[4]) {
    Vec3 normal = Normalized(Cross(b - a, c - a));
    // A degenerate quad (a triangle written as a quad) takes its normal from the other corner.
    if (!(Length(Cross(b - a, c - a)) > 1e-6f)) normal = Normalized(Cross(c - a, d - a));
    if (!Keeps(normal)) return;
    const Vec3 corners[4] = {a, b, c, d};
    uint16_t first = static_cast<uint16_t>(model.vertexCount);
    for (const Vec3& p : corners) {
      frame.positions.insert(frame.positions.end(), {p.x, p.y, p.z});
      ++model.vertexCount;
    }
    const int order[2][3] = {{0, 2, 1}, {0, 3, 2}};
    for (const auto& tri : order) {
      ModelTriangleData triangle;
      for (int k = 0; k < 3; ++k) {
        triangle.corners[k].vertex = static_cast<uint16_t>(first + tri[k]);
        triangle.corners[k].s = s[tri[k]];
        triangle.corners[k].t = t[tri[k]];
        frame.normals.insert(frame.normals.end(), {normal.x, normal.y, normal.z});
      }
      model.triangles.push_back(triangle);
    }
  }

  ModelData Finish() {
    ModelAnimationData animation;
    animation.frameDuration = 1.0f;
    animation.frames.push_back(frame);
    model.animations.push_back(animation);
    return model;
  }
};

// A flat, upward-facing grid of quads at height z; texture repeats every `repeat` units.
void FlatGrid(MeshBuilder* mesh, float x0, float y0, float x1, float y1, float z, int steps, float repeat) {
  for (int i = 0; i < steps; ++i) {
    for (int j = 0; j < steps; ++j) {
      float ax = x0 + (x1 - x0) * j / steps, bx = x0 + (x1 - x0) * (j + 1) / steps;
      float ay = y0 + (y1 - y0) * i / steps, by = y0 + (y1 - y0) * (i + 1) / steps;
      const float s[4] = {ax / repeat, bx / repeat, bx / repeat, ax / repeat};
      const float t[4] = {ay / repeat, ay / repeat, by / repeat, by / repeat};
      mesh->Quad(V3(ax, ay, z), V3(bx, ay, z), V3(bx, by, z), V3(ax, by, z), s, t);
    }
  }
}

// A block whose bottom rectangle (bx0..bx1, by0..by1) at z0 narrows to the top
// rectangle at z1: walls, ledges, stones, rocks, trunks. Sides map the texture
// by length along the side and depth below the top; the top by x and y.
// inward turns the sides to face inside (a pool's banks) and leaves out the top.
struct Rect {
  float x0, y0, x1, y1;
};
void Block(MeshBuilder* mesh, Rect bottom, Rect top, float z0, float z1, float repeat, bool withTop = true,
           bool inward = false, const bool sides[4] = nullptr) {
  const Vec3 b[4] = {V3(bottom.x0, bottom.y0, z0), V3(bottom.x1, bottom.y0, z0), V3(bottom.x1, bottom.y1, z0),
                     V3(bottom.x0, bottom.y1, z0)};
  const Vec3 u[4] = {V3(top.x0, top.y0, z1), V3(top.x1, top.y0, z1), V3(top.x1, top.y1, z1),
                     V3(top.x0, top.y1, z1)};
  for (int i = 0; i < 4; ++i) {
    if (sides && !sides[i]) continue;
    int n = (i + 1) % 4;
    float along = Length(b[n] - b[i]) / repeat;
    float depth = (z1 - z0) / repeat;
    if (!inward) {
      const float s[4] = {0, along, along, 0};
      const float t[4] = {depth, depth, 0, 0};
      mesh->Quad(b[i], b[n], u[n], u[i], s, t);
    } else {
      const float s[4] = {0, along, along, 0};
      const float t[4] = {0, 0, depth, depth};
      mesh->Quad(u[i], u[n], b[n], b[i], s, t);
    }
  }
  if (withTop) {
    const float s[4] = {top.x0 / repeat, top.x1 / repeat, top.x1 / repeat, top.x0 / repeat};
    const float t[4] = {top.y0 / repeat, top.y0 / repeat, top.y1 / repeat, top.y1 / repeat};
    mesh->Quad(u[0], u[1], u[2], u[3], s, t);
  }
}

// Deterministic pseudo-random numbers for scattering and painting.
uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}
float Unit(uint32_t a, uint32_t b = 0, uint32_t c = 0) { return (Hash(a, b, c) & 0xFFFFFF) / 16777216.0f; }

// Grass blades: bent quads leaning toward the camera (which looks from +y).
ModelData Tufts(float size, int count, float blade, uint32_t seed) {
  MeshBuilder mesh;
  for (int k = 0; k < count; ++k) {
    float cx = 0.2f + Unit(seed, k, 1) * (size - 0.4f);
    float cy = 0.2f + Unit(seed, k, 2) * (size - 0.4f);
    float w = 0.25f + Unit(seed, k, 3) * 0.2f;
    float h = blade * (0.7f + Unit(seed, k, 4) * 0.6f);
    for (int side = -1; side <= 1; side += 2) {
      float lean = 0.12f * side;
      const float s[4] = {0, 1, 1, 0};
      const float t[4] = {1, 1, 0, 0};
      mesh.Quad(V3(cx + w / 2, cy - lean, 0.0f), V3(cx - w / 2, cy + lean, 0.0f),
                V3(cx - w / 2, cy + lean + 0.1f, h), V3(cx + w / 2, cy - lean + 0.1f, h), s, t);
    }
  }
  return mesh.Finish();
}

ModelData Tile(float size) {
  MeshBuilder mesh;
  FlatGrid(&mesh, 0, 0, size, size, 0.0f, 8, 2.0f);
  return mesh.Finish();
}

// A wall `depth` cells deep along a row; its foot goes below the ground so
// that lower ground beside it never shows a gap.
ModelData Wall(float length, float depth, const std::vector<float>& tops, FaceSet keep = ALL_FACES,
               float repeat = 1.0f) {
  MeshBuilder mesh;
  mesh.keep = keep;
  float step = length / tops.size();
  for (size_t k = 0; k < tops.size(); ++k) {
    float x0 = step * k, x1 = step * (k + 1);
    Block(&mesh, {x0, 0.0f, x1, depth}, {x0, 0.0f, x1, depth}, -1.0f, tops[k], repeat);
  }
  return mesh.Finish();
}

// A raised slab whose top is a coping stone a little proud of the sides: the
// overhang throws a lip of light along the edge above the darker side faces.
constexpr float COPING_DEPTH = 0.1f, COPING_OVERHANG = 0.05f;
ModelData Ledge(float length, float width, float top, FaceSet keep = ALL_FACES) {
  MeshBuilder mesh;
  mesh.keep = keep;
  Block(&mesh, {0, 0, length, width}, {0, 0, length, width}, -1.0f, top - COPING_DEPTH, 1.0f, false);
  const float o = COPING_OVERHANG;
  mesh.asTop = true;
  Block(&mesh, {-o, -o, length + o, width + o}, {-o, -o, length + o, width + o}, top - COPING_DEPTH, top, 1.0f,
        false);
  // The coping's top takes its texture once, so that the kerb painted round
  // that texture's border outlines the slab wherever it stands.
  const float s[4] = {0, 1, 1, 0}, t[4] = {0, 0, 1, 1};
  mesh.Quad(V3(-o, -o, top), V3(length + o, -o, top), V3(length + o, width + o, top), V3(-o, width + o, top), s, t);
  return mesh.Finish();
}

ModelData Rock(float top, uint32_t seed, FaceSet keep = ALL_FACES) {
  MeshBuilder mesh;
  mesh.keep = keep;
  float a = 0.05f + Unit(seed, 1) * 0.05f, b = 0.9f + Unit(seed, 2) * 0.05f;
  Block(&mesh, {a, a, b, b}, {0.25f, 0.3f, 0.72f, 0.78f}, -0.2f, top * 0.7f, 0.5f);
  Block(&mesh, {0.25f, 0.3f, 0.72f, 0.78f}, {0.38f, 0.42f, 0.6f, 0.66f}, top * 0.7f, top, 0.5f);
  return mesh.Finish();
}

// A flat-topped stone standing out of the water: a pale dry top over dark,
// wet flanks, so that its height shows against the river.
ModelData SteppingStone(float top, FaceSet keep) {
  MeshBuilder mesh;
  mesh.keep = keep;
  Block(&mesh, {0.05f, 0.05f, 0.95f, 0.95f}, {0.13f, 0.13f, 0.87f, 0.87f}, -0.1f, top - 0.06f, 0.5f, false);
  // A rounded shoulder: a narrower cap over the flanks.
  Block(&mesh, {0.13f, 0.13f, 0.87f, 0.87f}, {0.18f, 0.18f, 0.82f, 0.82f}, top - 0.06f, top, 0.5f);
  return mesh.Finish();
}

ModelData Fence(float length) {
  MeshBuilder mesh;
  for (float px : {0.15f, 1.4f, 2.6f, 3.85f})
    Block(&mesh, {px - 0.06f, 0.44f, px + 0.06f, 0.56f}, {px - 0.05f, 0.45f, px + 0.05f, 0.55f}, 0.0f, 0.95f, 0.5f);
  for (float rz : {0.42f, 0.78f})
    Block(&mesh, {0.05f, 0.47f, length - 0.05f, 0.53f}, {0.05f, 0.47f, length - 0.05f, 0.53f}, rz, rz + 0.09f,
          1.0f);
  return mesh.Finish();
}

ModelData Trunk(float height, float foot, float crown) {
  MeshBuilder mesh;
  float f = foot / 2, c = crown / 2;
  Block(&mesh, {0.5f - f, 0.5f - f, 0.5f + f, 0.5f + f}, {0.5f - c, 0.5f - c, 0.5f + c, 0.5f + c}, -0.1f, height,
        0.5f);
  return mesh.Finish();
}

// A tall fir, so that it shows above the walls at the back of the stage:
// four stacked tapering tiers.
ModelData Crown() {
  MeshBuilder mesh;
  const float tiers[4][3] = {{1.9f, 1.8f, 3.4f}, {1.6f, 3.0f, 4.6f}, {1.2f, 4.2f, 5.8f}, {0.8f, 5.4f, 7.0f}};   // width, foot, top
  for (const auto& tier : tiers) {
    float w = tier[0] / 2;
    Block(&mesh, {0.5f - w, 0.5f - w, 0.5f + w, 0.5f + w}, {0.45f, 0.45f, 0.55f, 0.55f}, tier[1], tier[2], 1.0f);
  }
  return mesh.Finish();
}

ModelData DeadTree() {
  MeshBuilder mesh;
  Block(&mesh, {0.34f, 0.34f, 0.66f, 0.66f}, {0.47f, 0.47f, 0.53f, 0.53f}, -0.1f, 6.0f, 0.5f);
  // Bare limbs: thin blocks that lean out from the trunk.
  Block(&mesh, {0.44f, 0.44f, 0.56f, 0.56f}, {-0.3f, 0.46f, -0.24f, 0.52f}, 2.6f, 4.4f, 0.5f);
  Block(&mesh, {0.44f, 0.44f, 0.56f, 0.56f}, {1.25f, 0.5f, 1.31f, 0.56f}, 3.2f, 5.0f, 0.5f);
  Block(&mesh, {0.45f, 0.45f, 0.55f, 0.55f}, {-0.1f, 0.4f, -0.05f, 0.45f}, 4.2f, 5.6f, 0.5f);
  return mesh.Finish();
}

// The bed of a pool lies depth below the anchor's base level (the area's heights).
ModelData PoolBed(float size, float depth) {
  MeshBuilder mesh;
  FlatGrid(&mesh, 0, 0, size, size, -depth, 4, 2.0f);
  return mesh.Finish();
}

// Earth banks sloping from the ground at the area's edge down to the bed, on
// the sides banks[] asks for (order -y, +x, +y, -x). The foot wanders in and
// out along the side, so the shore the water draws on the slope is not a
// ruled line; it is at its mean inset at both ends of a side, where the bank
// of the next area (or the mitre of the next side) carries on. t runs from the
// lip (0) down to the foot (1). Nothing stands in the edge's plane, so a wall
// beside the pool never fights with the bank.
ModelData PoolBanks(float size, float depth, const bool banks[4], uint32_t seed) {
  constexpr int SEGMENTS = 16;
  constexpr float INSET = 0.45f, WANDER = 0.14f;
  MeshBuilder mesh;
  // Corners of the rim counter-clockwise from (0, 0), seen from above; side i runs from rim[i] to rim[i + 1].
  const Vec3 rim[4] = {V3(0, 0, 0), V3(size, 0, 0), V3(size, size, 0), V3(0, size, 0)};
  const Vec3 inward[4] = {V3(0, 1, 0), V3(-1, 0, 0), V3(0, -1, 0), V3(1, 0, 0)};
  for (int side = 0; side < 4; ++side) {
    if (!banks[side]) continue;
    const Vec3 from = rim[side], to = rim[(side + 1) % 4];
    const Vec3 along = Normalized(to - from);
    // Mitred where the neighbouring side has a bank too, so the two slopes meet.
    const float startInset = banks[(side + 3) % 4] ? INSET : 0.0f;
    const float endInset = banks[(side + 1) % 4] ? INSET : 0.0f;
    const float phase = Unit(seed, side) * 2.0f * PI;
    auto foot = [&](int k) {
      const float u = static_cast<float>(k) / SEGMENTS;
      const float wander = WANDER * std::sin(PI * u) * (0.7f * std::sin(3.0f * PI * u + phase) + 0.3f);
      Vec3 p = from + along * (size * u + startInset * (1.0f - u) - endInset * u) + inward[side] * (INSET + wander);
      p.z = -depth;
      return p;
    };
    for (int k = 0; k < SEGMENTS; ++k) {
      const float u0 = static_cast<float>(k) / SEGMENTS, u1 = static_cast<float>(k + 1) / SEGMENTS;
      const Vec3 a = from + (to - from) * u0, b = from + (to - from) * u1;
      const float s[4] = {u0 * size, u1 * size, u1 * size, u0 * size};
      const float t[4] = {0.0f, 0.0f, 1.0f, 1.0f};
      mesh.Quad(a, b, foot(k + 1), foot(k), s, t);
    }
  }
  return mesh.Finish();
}

ModelData WaterSurface(float size, float z) {
  MeshBuilder mesh;
  FlatGrid(&mesh, 0, 0, size, size, z, 4, 2.0f);
  return mesh.Finish();
}

// A vertical card seen from both sides: foliage and the like, drawn blended.
void Card(MeshBuilder* mesh, Vec3 centre, float angle, float width, float z0, float z1) {
  Vec3 half = V3(std::cos(angle) * width / 2, std::sin(angle) * width / 2, 0.0f);
  Vec3 a = centre - half, b = centre + half;
  const float s[4] = {0, 1, 1, 0};
  const float t[4] = {1, 1, 0, 0};
  mesh->Quad(V3(a.x, a.y, z0), V3(b.x, b.y, z0), V3(b.x, b.y, z1), V3(a.x, a.y, z1), s, t);
  const float sb[4] = {1, 0, 0, 1};
  mesh->Quad(V3(b.x, b.y, z0), V3(a.x, a.y, z0), V3(a.x, a.y, z1), V3(b.x, b.y, z1), sb, t);
}

// Leafy clusters of crossed cards around (0.5, 0.5); a broadleaf crown or a bush.
ModelData Foliage(int clusters, float spread, float size, float z0, float z1, uint32_t seed) {
  MeshBuilder mesh;
  for (int k = 0; k < clusters; ++k) {
    float cx = 0.5f + (Unit(seed, k, 1) - 0.5f) * spread;
    float cy = 0.5f + (Unit(seed, k, 2) - 0.5f) * spread;
    float cz = z0 + Unit(seed, k, 3) * (z1 - z0 - size);
    for (int turn = 0; turn < 3; ++turn)
      Card(&mesh, V3(cx, cy, 0), PI * (turn / 3.0f + Unit(seed, k, 4)), size, cz, cz + size);
  }
  return mesh.Finish();
}

// A round bale of hay lying on its side, as an eight-sided drum along x.
ModelData HayBale(float top) {
  MeshBuilder mesh;
  constexpr int SIDES = 8;
  float r = top / 2;
  for (int k = 0; k < SIDES; ++k) {
    float a0 = 2 * PI * k / SIDES, a1 = 2 * PI * (k + 1) / SIDES;
    Vec3 p0 = V3(0, 0.5f + std::cos(a0) * r * 0.95f, r + std::sin(a0) * r);
    Vec3 p1 = V3(0, 0.5f + std::cos(a1) * r * 0.95f, r + std::sin(a1) * r);
    const float s[4] = {0, 1, 1, 0};
    const float t[4] = {k / 8.0f, k / 8.0f, (k + 1) / 8.0f, (k + 1) / 8.0f};
    Vec3 q0 = V3(0.95f, p0.y, p0.z), q1 = V3(0.95f, p1.y, p1.z);
    p0.x = p1.x = 0.05f;
    mesh.Quad(q0, p0, p1, q1, s, t);
    const float es[4] = {0.5f, 0.5f + std::cos(a0) * 0.5f, 0.5f + std::cos(a1) * 0.5f, 0.5f};
    const float et[4] = {0.5f, 0.5f + std::sin(a0) * 0.5f, 0.5f + std::sin(a1) * 0.5f, 0.5f};
    Vec3 c0 = V3(0.05f, 0.5f, r), c1 = V3(0.95f, 0.5f, r);
    mesh.Quad(c0, c0, p1, p0, es, et);
    mesh.Quad(c1, c1, q0, q1, es, et);
  }
  return mesh.Finish();
}

// Plank deck across a stream on rows y0..y1 with a rail on each side; posts
// reach down into the bed.
ModelData BridgeDeck(float length, float y0, float y1) {
  MeshBuilder mesh;
  constexpr int PLANKS = 16;
  for (int k = 0; k < PLANKS; ++k) {
    float x0 = length * k / PLANKS + 0.01f, x1 = length * (k + 1) / PLANKS - 0.01f;
    float dip = 0.02f * (k % 3);
    Block(&mesh, {x0, y0, x1, y1}, {x0, y0, x1, y1}, -0.18f, -0.02f - dip, 1.0f);
  }
  for (float ry : {y0 + 0.05f, y1 - 0.05f}) {
    for (float px = 0.1f; px < length; px += 1.3f)
      Block(&mesh, {px - 0.06f, ry - 0.06f, px + 0.06f, ry + 0.06f}, {px - 0.05f, ry - 0.05f, px + 0.05f, ry + 0.05f},
            -0.9f, 0.9f, 0.5f);
    Block(&mesh, {0.0f, ry - 0.04f, length, ry + 0.04f}, {0.0f, ry - 0.04f, length, ry + 0.04f}, 0.8f, 0.92f, 1.0f);
  }
  return mesh.Finish();
}

// A square tower crossing the band: a block with merlons on its top, at its
// back and front edge or only at the front (a parapet, low enough to be seen over).
ModelData Tower(float length, float depth, float top, FaceSet keep = ALL_FACES, float repeat = 1.0f,
                bool backMerlons = true) {
  MeshBuilder mesh;
  mesh.keep = keep;
  Block(&mesh, {0, 0, length, depth}, {0, 0, length, depth}, -1.0f, top, repeat);
  for (float mx = 0.0f; mx + 0.4f <= length; mx += 0.8f)
    for (float my : {0.0f, depth - 0.35f}) {
      if (my == 0.0f && !backMerlons) continue;
      Block(&mesh, {mx, my, mx + 0.4f, my + 0.35f}, {mx, my, mx + 0.4f, my + 0.35f}, top, top + 0.45f, repeat * 0.5f);
    }
  return mesh.Finish();
}

// Stairs that climb along x in steps of `rise` per `run` cells, `depth` rows deep.
ModelData Stairs(int steps, float run, float rise, float depth, FaceSet keep) {
  std::vector<float> tops;
  for (int k = 1; k <= steps; ++k) tops.push_back(rise * k);
  return Wall(run * steps, depth, tops, keep);
}

// ---- Textures ----

// Tileable value noise on a lattice of `cells` per side.
float Noise(float u, float v, int cells, uint32_t seed) {
  float x = u * cells, y = v * cells;
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  auto at = [&](int i, int j) {
    return Unit(static_cast<uint32_t>(((i % cells) + cells) % cells), static_cast<uint32_t>(((j % cells) + cells) % cells),
                seed);
  };
  float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
  return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}
float Fractal(float u, float v, uint32_t seed) {
  return 0.5f * Noise(u, v, 4, seed) + 0.3f * Noise(u, v, 8, seed + 1) + 0.2f * Noise(u, v, 16, seed + 2);
}

struct Rgb {
  float r, g, b;
};
Rgb Mix(Rgb a, Rgb b, float w) { return {a.r + (b.r - a.r) * w, a.g + (b.g - a.g) * w, a.b + (b.b - a.b) * w}; }
void Put(Image* image, int x, int y, Rgb c, float alpha = 1.0f) {
  uint8_t* p = image->At(x, y);
  p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
  p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
  p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
  p[3] = static_cast<uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Ground: two colours mixed by noise, with small specks (pebbles, flowers).
Image Ground(int size, Rgb low, Rgb high, Rgb speck, float speckChance, uint32_t seed) {
  Image image = MakeImage(size, size, 0, 0, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
      Rgb c = Mix(low, high, Fractal(u, v, seed));
      if (Unit(x, y, seed + 9) < speckChance) c = Mix(c, speck, 0.8f);
      Put(&image, x, y, c);
    }
  return image;
}

// Stone courses: blocks of `rows` per side, offset every other course, mortar lines between.
Image Masonry(int size, int rows, Rgb stone, Rgb mortar, uint32_t seed) {
  Image image = MakeImage(size, size, 0, 0, 0);
  int course = size / rows;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int row = y / course;
      int blockWidth = course * 2;
      int shifted = x + (row % 2) * course;
      int block = shifted / blockWidth;
      bool joint = y % course == 0 || shifted % blockWidth == 0;
      float shade = 0.8f + 0.3f * Unit(block % (size / blockWidth + 1), row, seed);
      float grain = Fractal(static_cast<float>(x) / size, static_cast<float>(y) / size, seed + 3);
      Rgb c = {stone.r * shade * (0.8f + 0.4f * grain), stone.g * shade * (0.8f + 0.4f * grain),
               stone.b * shade * (0.8f + 0.4f * grain)};
      if (joint) c = mortar;
      Put(&image, x, y, c);
    }
  return image;
}

// Vertical streaks: bark and planks.
Image Grain(int size, Rgb dark, Rgb light, int streaks, uint32_t seed) {
  Image image = MakeImage(size, size, 0, 0, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
      float w = 0.5f + 0.5f * std::sin((u * streaks + Noise(u, v, 4, seed) * 1.5f) * 2 * PI);
      Put(&image, x, y, Mix(dark, light, w * 0.7f + 0.3f * Noise(u, v, 16, seed + 1)));
    }
  return image;
}

Image Water(int size, Rgb deep, Rgb light, float alpha, uint32_t seed) {
  Image image = MakeImage(size, size, 0, 0, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
      float ripple = 0.5f + 0.5f * std::sin((v * 6 + Noise(u, v, 4, seed) * 2.0f) * 2 * PI);
      Put(&image, x, y, Mix(deep, light, ripple * 0.5f), alpha + 0.15f * ripple);
    }
  return image;
}

// Blades of grass against transparency; t = 0 (the top row) is the tips.
Image Blades(int size, Rgb base, Rgb tip, uint32_t seed) {
  Image image = MakeImage(size, size, 0, 0, 0, 0);
  for (int k = 0; k < 14; ++k) {
    float foot = 0.05f + 0.9f * Unit(seed, k);
    float lean = (Unit(seed, k, 1) - 0.5f) * 0.3f;
    float tall = 0.5f + 0.5f * Unit(seed, k, 2);
    for (int y = 0; y < size; ++y) {
      float h = 1.0f - static_cast<float>(y) / size;   // 0 at the foot, 1 at the top row
      if (h > tall) continue;
      float centre = (foot + lean * h) * size;
      float half = (1.0f - h / tall) * size * 0.035f + 0.5f;
      for (int x = static_cast<int>(centre - half); x <= static_cast<int>(centre + half); ++x) {
        if (x < 0 || x >= size) continue;
        Put(&image, x, y, Mix(base, tip, h / tall), 1.0f);
      }
    }
  }
  return image;
}

// Leaf clusters against transparency: many small oval leaves, darker inside.
Image Leaves(int size, Rgb dark, Rgb light, int count, uint32_t seed) {
  Image image = MakeImage(size, size, 0, 0, 0, 0);
  for (int k = 0; k < count; ++k) {
    float cx = 0.5f + (Unit(seed, k, 1) - 0.5f) * 0.85f, cy = 0.5f + (Unit(seed, k, 2) - 0.5f) * 0.85f;
    // Keep the cluster round: leaves thin out toward the card's edges.
    if (std::hypot(cx - 0.5f, cy - 0.5f) > 0.42f) continue;
    float r = (0.035f + 0.03f * Unit(seed, k, 3)) * size;
    float angle = Unit(seed, k, 4) * PI;
    Rgb c = Mix(dark, light, Unit(seed, k, 5) * (1.0f - std::hypot(cx - 0.5f, cy - 0.5f)));
    int px = static_cast<int>(cx * size), py = static_cast<int>(cy * size);
    for (int y = py - static_cast<int>(r) - 1; y <= py + static_cast<int>(r) + 1; ++y)
      for (int x = px - static_cast<int>(r) - 1; x <= px + static_cast<int>(r) + 1; ++x) {
        if (x < 0 || y < 0 || x >= size || y >= size) continue;
        float dx = x - px, dy = y - py;
        float u = dx * std::cos(angle) + dy * std::sin(angle), v = -dx * std::sin(angle) + dy * std::cos(angle);
        if (u * u / (r * r) + v * v / (r * r * 0.3f) > 1.0f) continue;
        float vein = std::fabs(v) < 0.6f ? 0.85f : 1.0f;
        Put(&image, x, y, {c.r * vein, c.g * vein, c.b * vein}, 1.0f);
      }
  }
  return image;
}

// Straw: fine light streaks along s with a few dark stalks and binding twine.
Image Straw(int size, uint32_t seed) {
  Image image = MakeImage(size, size, 0, 0, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
      float streak = 0.5f + 0.5f * std::sin((v * 24 + Noise(u, v, 8, seed) * 3.0f) * 2 * PI);
      Rgb c = Mix({0.55f, 0.45f, 0.2f}, {0.88f, 0.78f, 0.42f}, streak * 0.7f + 0.3f * Noise(u, v, 16, seed + 1));
      if (Unit(x, y, seed + 2) < 0.02f) c = {0.4f, 0.32f, 0.14f};
      if (std::fabs(u - 0.3f) < 0.02f || std::fabs(u - 0.7f) < 0.02f) c = {0.35f, 0.25f, 0.15f};
      Put(&image, x, y, c);
    }
  return image;
}

// Planks across u with dark gaps and a nail at each end: bridge decks and gates.
Image Planks(int size, int planks, Rgb dark, Rgb light, uint32_t seed) {
  Image image = Grain(size, dark, light, 2, seed);
  int width = size / planks;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      if (x % width == 0) Put(&image, x, y, {dark.r * 0.4f, dark.g * 0.4f, dark.b * 0.4f});
      int nx = x % width - width / 2, ny = y % (size / 2) - 4;
      if (nx * nx + ny * ny < 3) Put(&image, x, y, {0.15f, 0.15f, 0.17f});
    }
  return image;
}

// Darker, rougher stone for the faces of a rise: the same courses as the top's
// stone but deeper in tone, with soot and weather streaks running down.
Image SideStone(int size, int rows, Rgb stone, Rgb mortar, uint32_t seed) {
  Image image = Masonry(size, rows, stone, mortar, seed);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
      const float streak = Noise(u * 1.0f, v * 0.25f, 16, seed + 7);
      uint8_t* p = image.At(x, y);
      const float shade = 0.78f + 0.22f * streak;
      for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(p[k] * shade);
    }
  return image;
}

// The top of a raised slab, taken once across it: flagstones, four along and
// two across, inside a kerb of paler dressed stone with a dark joint at its
// outer edge, so the slab's outline shows where it stands out of the ground.
Image SlabTop(int width, int height, Rgb stone, Rgb mortar, Rgb kerb, uint32_t seed) {
  Image image = MakeImage(width, height, 0, 0, 0);
  const int border = height / 12;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float u = static_cast<float>(x) / width, v = static_cast<float>(y) / height;
      const int edge = std::min({x, y, width - 1 - x, height - 1 - y});
      const float grain = 0.85f + 0.3f * Fractal(u, v, seed);
      Rgb c;
      if (edge < 2) {
        c = mortar;
      } else if (edge < border) {
        c = {kerb.r * grain, kerb.g * grain, kerb.b * grain};
        if (edge == border - 1) c = Mix(c, mortar, 0.6f);
      } else {
        const int column = (x * 4) / width, row = (y * 2) / height;
        const bool joint = (x * 4) % width < 4 || (y * 2) % height < 3;
        const float shade = 0.85f + 0.25f * Unit(column, row, seed);
        c = joint ? mortar : Rgb{stone.r * shade * grain, stone.g * shade * grain, stone.b * shade * grain};
      }
      Put(&image, x, y, c);
    }
  return image;
}

// One torch on a stretch of wall, in a texture that covers `units` of wall
// once: an iron bracket, a flame and the warm stain of its light on the
// stone around it. (cu, cv) is the flame's place, as texture coordinates.
void PaintTorch(Image* image, float units, float cu, float cv) {
  const int size = image->width;
  const float perUnit = size / units;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float dx = (x + 0.5f) / perUnit - cu * units, dy = (y + 0.5f) / perUnit - cv * units;   // units
      const float d = std::sqrt(dx * dx + dy * dy * 0.8f);
      uint8_t* p = image->At(x, y);
      Rgb c = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
      // Light on the stone, strongest above the flame, and the soot it leaves.
      const float glow = std::max(0.0f, 1.0f - d / 0.75f);
      c = Mix(c, {0.75f, 0.45f, 0.22f}, 0.75f * glow * glow);
      if (std::fabs(dx) < 0.09f && dy < -0.1f && dy > -0.6f) c = Mix(c, {0.05f, 0.04f, 0.04f}, 0.35f * (1.0f + dy));
      // The bracket: a plate on the wall and a stem under the flame.
      if (std::fabs(dx) < 0.07f && dy > 0.12f && dy < 0.42f) c = {0.14f, 0.12f, 0.11f};
      if (std::fabs(dx) < 0.12f && dy > 0.36f && dy < 0.46f) c = {0.2f, 0.18f, 0.16f};
      if (std::fabs(dx) < 0.1f && dy > 0.06f && dy < 0.14f) c = {0.35f, 0.22f, 0.1f};   // the cup
      // The flame: a teardrop, white-yellow at its heart.
      const float fy = -dy;   // up
      if (fy > -0.08f && fy < 0.32f) {
        const float width = 0.09f * std::sqrt(std::max(0.0f, (0.32f - fy) / 0.4f)) * (fy < 0.0f ? 1.0f + fy * 8.0f : 1.0f);
        const float q = std::fabs(dx) / std::max(width, 0.001f);
        if (q < 1.0f) c = Mix({1.0f, 0.55f, 0.12f}, {1.0f, 0.95f, 0.65f}, std::max(0.0f, 1.0f - q) * (1.0f - fy / 0.4f));
      }
      Put(image, x, y, c);
    }
}

// The slope of a bank, t = 0 at the lip: a dark line of turf roots and
// shadow under the grass, then bare earth with pebbles, wetter and darker
// toward the water.
Image BankEarth(int size, Rgb earth, Rgb wet, uint32_t seed) {
  Image image = MakeImage(size, size, 0, 0, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
      Rgb c = Mix(earth, wet, std::clamp((v - 0.25f) * 1.4f, 0.0f, 1.0f));
      c = Mix(c, {c.r * 0.7f, c.g * 0.7f, c.b * 0.7f}, Fractal(u, v, seed));
      const float lip = 0.12f + 0.06f * Noise(u, 0.0f, 8, seed + 1);
      if (v < lip) c = Mix({0.08f, 0.07f, 0.04f}, {0.16f, 0.22f, 0.08f}, v / lip * 0.6f);
      if (v >= lip && v < lip + 0.05f && Unit(x, y, seed + 2) < 0.5f) c = {0.12f, 0.09f, 0.05f};   // hanging roots
      if (Unit(x, y, seed + 3) < 0.03f) c = Mix(c, {0.55f, 0.52f, 0.46f}, 0.7f);                  // pebbles
      Put(&image, x, y, c);
    }
  return image;
}

}  // namespace

std::vector<TerrainModel> BuildTerrainModels() {
  // Banks by side, in the order -y (the far bank), +x, +y, -x.
  struct BankSet {
    const char* name;
    bool sides[4];
  };
  const BankSet banks[] = {
      {"bank_all_4x4", {true, true, true, true}},   {"bank_ew_4x4", {false, true, false, true}},
      {"bank_new_4x4", {true, true, false, true}},  {"bank_w_4x4", {false, false, false, true}},
      {"bank_e_4x4", {false, true, false, false}},  {"bank_nw_4x4", {true, false, false, true}},
      {"bank_ne_4x4", {true, true, false, false}},
  };
  std::vector<TerrainModel> models;
  // A rise in two pieces: its tops and its side faces, each with its own texture.
  auto split = [&models](const std::string& name, auto build) {
    models.push_back({name + "_top", build(TOP_FACES)});
    models.push_back({name + "_side", build(SIDE_FACES)});
  };
  models.push_back({"tile_4x4", Tile(4.0f)});
  models.push_back({"tufts_4x4", Tufts(4.0f, 22, 0.35f, 11)});
  models.push_back({"reeds_4x4", Tufts(4.0f, 14, 0.9f, 23)});
  split("wall_2x4", [](FaceSet f) { return Wall(4.0f, 2.0f, {3.5f}, f); });
  // A wall with a torch on the face the camera sees: that face alone, with a
  // texture that covers four units of wall once, and the other faces plain.
  models.push_back({"wall_2x4_back", Wall(4.0f, 2.0f, {3.5f}, OTHER_SIDES)});
  models.push_back({"wall_2x4_torch", Wall(4.0f, 2.0f, {3.5f}, FRONT_FACES, 4.0f)});
  split("ruin_2x4", [](FaceSet f) { return Wall(4.0f, 2.0f, {3.5f, 3.2f, 3.5f, 3.3f}, f); });
  split("ledge_2x4", [](FaceSet f) { return Ledge(4.0f, 2.0f, 1.5f, f); });
  split("step_2x4", [](FaceSet f) { return Ledge(4.0f, 2.0f, 1.0f, f); });
  split("rampart_2x4", [](FaceSet f) { return Ledge(4.0f, 2.0f, 3.0f, f); });
  split("rock_1x1", [](FaceSet f) { return Rock(1.0f, 5, f); });
  split("stone_1x1", [](FaceSet f) { return SteppingStone(0.45f, f); });
  models.push_back({"fence_1x4", Fence(4.0f)});
  models.push_back({"trunk_1x1", Trunk(2.6f, 0.36f, 0.2f)});
  models.push_back({"crown_1x1", Crown()});
  models.push_back({"dead_tree_1x1", DeadTree()});
  models.push_back({"pool_bed_4x4", PoolBed(4.0f, 0.45f)});
  uint32_t bankSeed = 91;
  for (const BankSet& bank : banks) models.push_back({bank.name, PoolBanks(4.0f, 0.45f, bank.sides, bankSeed++)});
  models.push_back({"water_4x4", WaterSurface(4.0f, -0.22f)});
  models.push_back({"oak_crown_1x1", Foliage(9, 2.2f, 1.6f, 2.0f, 5.6f, 31)});
  models.push_back({"bush_1x1", Foliage(4, 0.7f, 1.0f, 0.0f, 1.3f, 37)});
  models.push_back({"hay_1x1", HayBale(1.0f)});
  models.push_back({"bridge_4x4", BridgeDeck(4.0f, 1.0f, 3.0f)});
  split("tower_4x2", [](FaceSet f) { return Tower(2.0f, 4.0f, 3.5f, f); });
  models.push_back({"tower_4x2_back", Tower(2.0f, 4.0f, 3.5f, OTHER_SIDES)});
  models.push_back({"tower_4x2_torch", Tower(2.0f, 4.0f, 3.5f, FRONT_FACES, 4.0f)});
  split("battlement_4x2", [](FaceSet f) { return Tower(2.0f, 4.0f, 1.6f, f); });
  split("parapet_4x2", [](FaceSet f) { return Tower(2.0f, 4.0f, 0.8f, f, 1.0f, false); });
  split("stairs_2x4", [](FaceSet f) { return Stairs(2, 2.0f, 1.5f, 2.0f, f); });
  split("stairs_down_2x4", [](FaceSet f) { return Wall(4.0f, 2.0f, {3.0f, 1.5f}, f); });
  split("broken_wall_2x4", [](FaceSet f) { return Wall(4.0f, 2.0f, {1.6f, 1.2f, 0.0f, 1.4f}, f); });
  split("chapel_wall_2x4", [](FaceSet f) { return Wall(4.0f, 2.0f, {3.5f, 4.4f, 4.8f, 3.9f}, f); });
  return models;
}

std::vector<TerrainTexture> BuildTerrainTextures() {
  std::vector<TerrainTexture> textures;
  textures.push_back({"grass.bmp", Ground(128, {0.22f, 0.42f, 0.12f}, {0.42f, 0.62f, 0.2f}, {0.9f, 0.85f, 0.4f}, 0.004f, 1), false});
  textures.push_back({"dirt.bmp", Ground(128, {0.36f, 0.26f, 0.15f}, {0.56f, 0.44f, 0.28f}, {0.65f, 0.62f, 0.58f}, 0.02f, 2), false});
  textures.push_back({"mud.bmp", Ground(64, {0.2f, 0.17f, 0.1f}, {0.34f, 0.3f, 0.2f}, {0.45f, 0.43f, 0.4f}, 0.03f, 3), false});
  textures.push_back({"marsh.bmp", Ground(128, {0.12f, 0.18f, 0.1f}, {0.28f, 0.3f, 0.16f}, {0.4f, 0.38f, 0.3f}, 0.01f, 4), false});
  textures.push_back({"flagstone.bmp", Masonry(128, 4, {0.5f, 0.5f, 0.52f}, {0.2f, 0.2f, 0.22f}, 5), false});
  textures.push_back({"stone.bmp", Masonry(64, 4, {0.55f, 0.52f, 0.46f}, {0.3f, 0.28f, 0.25f}, 6), false});
  textures.push_back({"wall.bmp", Masonry(64, 8, {0.6f, 0.56f, 0.5f}, {0.32f, 0.3f, 0.27f}, 7), false});
  textures.push_back({"ruin.bmp", Masonry(64, 8, {0.42f, 0.44f, 0.4f}, {0.18f, 0.22f, 0.16f}, 8), false});
  // Night stone: the lamp over the heroes is yellow and the world light
  // violet. Faces are painted dark and a little cool, so that where the lamp
  // falls they are warm brown stone rather than bright yellow; caps are mossy
  // green-grey, a neutral dark under the violet light that turned grey roofs purple.
  const Rgb nightStone{0.31f, 0.3f, 0.34f}, nightMortar{0.1f, 0.1f, 0.13f};
  const Rgb nightCap{0.34f, 0.44f, 0.3f}, nightCapMortar{0.12f, 0.15f, 0.12f};
  textures.push_back({"castle_slab.bmp", SlabTop(256, 128, {0.44f, 0.46f, 0.42f}, {0.1f, 0.1f, 0.1f}, {0.64f, 0.65f, 0.6f}, 29), false});
  textures.push_back({"castle_flag_top.bmp", Masonry(128, 4, {0.42f, 0.5f, 0.38f}, {0.14f, 0.16f, 0.13f}, 30), false});
  textures.push_back({"castle_stone.bmp", SideStone(128, 8, nightStone, nightMortar, 9), false});
  textures.push_back({"castle_top.bmp", Masonry(64, 4, nightCap, nightCapMortar, 19), false});
  {
    Image torch = SideStone(512, 32, nightStone, nightMortar, 9);
    PaintTorch(&torch, 4.0f, 0.25f, 0.4f);
    textures.push_back({"castle_torch.bmp", torch, false});
  }
  textures.push_back({"ruin_side.bmp", SideStone(64, 8, {0.3f, 0.31f, 0.32f}, {0.09f, 0.1f, 0.1f}, 8), false});
  textures.push_back({"ruin_top.bmp", Ground(64, {0.22f, 0.32f, 0.18f}, {0.38f, 0.46f, 0.3f}, {0.15f, 0.2f, 0.1f}, 0.05f, 28), false});
  // Day: the faces of walls, ledges and rocks a shade deeper than their tops.
  textures.push_back({"stone_slab.bmp", SlabTop(256, 128, {0.55f, 0.52f, 0.46f}, {0.28f, 0.26f, 0.23f}, {0.75f, 0.72f, 0.64f}, 31), false});
  textures.push_back({"ruin_slab.bmp", SlabTop(256, 128, {0.3f, 0.38f, 0.26f}, {0.1f, 0.12f, 0.09f}, {0.48f, 0.54f, 0.42f}, 32), false});
  textures.push_back({"stone_side.bmp", SideStone(64, 4, {0.42f, 0.38f, 0.32f}, {0.2f, 0.18f, 0.15f}, 6), false});
  textures.push_back({"wall_top.bmp", Masonry(64, 4, {0.62f, 0.6f, 0.52f}, {0.36f, 0.38f, 0.3f}, 27), false});
  textures.push_back({"rock_side.bmp", Ground(64, {0.2f, 0.2f, 0.2f}, {0.38f, 0.37f, 0.35f}, {0.12f, 0.12f, 0.12f}, 0.05f, 20), false});
  textures.push_back({"wet_rock.bmp", Ground(64, {0.1f, 0.12f, 0.11f}, {0.24f, 0.26f, 0.23f}, {0.05f, 0.1f, 0.06f}, 0.08f, 21), false});
  textures.push_back({"bank.bmp", BankEarth(64, {0.42f, 0.32f, 0.2f}, {0.2f, 0.15f, 0.09f}, 22), false});
  textures.push_back({"marsh_bank.bmp", BankEarth(64, {0.26f, 0.24f, 0.16f}, {0.1f, 0.1f, 0.07f}, 23), false});
  textures.push_back({"rock.bmp", Ground(64, {0.35f, 0.35f, 0.34f}, {0.6f, 0.58f, 0.55f}, {0.2f, 0.2f, 0.2f}, 0.05f, 10), false});
  textures.push_back({"bark.bmp", Grain(64, {0.22f, 0.14f, 0.08f}, {0.4f, 0.28f, 0.16f}, 6, 11), false});
  textures.push_back({"dead_bark.bmp", Grain(64, {0.18f, 0.17f, 0.15f}, {0.38f, 0.36f, 0.32f}, 5, 12), false});
  textures.push_back({"oak_leaves.bmp", Leaves(128, {0.1f, 0.26f, 0.08f}, {0.36f, 0.56f, 0.18f}, 520, 41), true});
  textures.push_back({"bush_leaves.bmp", Leaves(64, {0.08f, 0.22f, 0.07f}, {0.3f, 0.48f, 0.16f}, 260, 43), true});
  textures.push_back({"hay.bmp", Straw(64, 45), false});
  textures.push_back({"planks.bmp", Planks(64, 4, {0.3f, 0.2f, 0.1f}, {0.55f, 0.4f, 0.22f}, 47), false});
  textures.push_back({"leaves.bmp", Ground(64, {0.08f, 0.25f, 0.1f}, {0.2f, 0.42f, 0.16f}, {0.05f, 0.15f, 0.05f}, 0.08f, 13), false});
  textures.push_back({"wood.bmp", Grain(64, {0.35f, 0.24f, 0.13f}, {0.58f, 0.44f, 0.26f}, 3, 14), false});
  textures.push_back({"water.bmp", Water(64, {0.1f, 0.3f, 0.45f}, {0.45f, 0.65f, 0.75f}, 0.55f, 15), true});
  textures.push_back({"dark_water.bmp", Water(64, {0.05f, 0.1f, 0.1f}, {0.2f, 0.3f, 0.25f}, 0.7f, 16), true});
  textures.push_back({"tufts.bmp", Blades(64, {0.15f, 0.32f, 0.08f}, {0.55f, 0.75f, 0.3f}, 17), true});
  textures.push_back({"reeds.bmp", Blades(64, {0.25f, 0.3f, 0.12f}, {0.7f, 0.65f, 0.35f}, 18), true});
  textures.push_back({"marsh_tufts.bmp", Blades(64, {0.12f, 0.16f, 0.08f}, {0.35f, 0.38f, 0.2f}, 19), true});
  return textures;
}
