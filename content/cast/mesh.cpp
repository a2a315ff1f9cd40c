/*
 * Builds closed triangle pieces from stacked rings or from a flat outline. Both builders lay down
 * vertices in the shape's own frame, then hand each triangle to AddOriented with a rough outward
 * direction, which settles the winding. Placement comes last and must be a rigid move, since a
 * mirroring one would turn every face inside out. Texture coordinates belong to triangle corners
 * and not to vertices, so faces can share a vertex and still use different parts of the skin.
 */
#include "content/cast/mesh.h"

#include <cmath>

namespace {

// Makes the triangle clockwise seen from the side that outward points to:
// after the game's y/z exchange that is counter-clockwise, its front face.
void AddOriented(Piece& piece, PieceCorner a, PieceCorner b, PieceCorner c, Vec3 outward) {
  Vec3 pa = piece.vertices[a.vertex], pb = piece.vertices[b.vertex], pc = piece.vertices[c.vertex];
  Vec3 n = Cross(pb - pa, pc - pa);
  // Where a ring shrinks to a point, one triangle of each quad has no area; it is dropped here and
  // the other closes the tip.
  if (Length(n) < 1e-10f) return;   // degenerate: drop
  // Whole corners are swapped, so each texture coordinate stays with its vertex.
  if (Dot(n, outward) > 0) std::swap(b, c);
  piece.triangles.push_back(PieceTriangle{{a, b, c}});
}

void PlacePiece(Piece& piece, const Xform& placement) {
  for (Vec3& v : piece.vertices) v = Apply(placement, v);
}

}  // namespace

// Needs at least two rings, because tAt divides by n - 1.
Piece Lathe(int bone, const std::vector<Ring>& rings, int segments, UvRect uv, const Xform& placement,
            float angleOffset, bool smooth) {
  Piece piece;
  piece.bone = bone;
  piece.smooth = smooth;
  const int n = static_cast<int>(rings.size());
  for (const Ring& ring : rings) {
    for (int j = 0; j < segments; ++j) {
      // Angle 0 is the back (-y), and half a turn later comes the front.
      float phi = 2 * PI * j / segments + angleOffset;
      piece.vertices.push_back({ring.cx - ring.rx * std::sin(phi), ring.cy - ring.ry * std::cos(phi), ring.z});
    }
  }
  // The vertex index wraps but sAt does not: with 12 segments the last quad ends on vertex 0 with
  // s at s1, so the skin does not run backward across the seam.
  auto index = [&](int i, int j) { return i * segments + (j % segments); };
  auto sAt = [&](int j) { return uv.s0 + (uv.s1 - uv.s0) * j / segments; };
  auto tAt = [&](int i) { return uv.t1 - (uv.t1 - uv.t0) * i / (n - 1); };
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = 0; j < segments; ++j) {
      PieceCorner a{index(i, j), sAt(j), tAt(i)}, b{index(i, j + 1), sAt(j + 1), tAt(i)};
      PieceCorner c{index(i + 1, j + 1), sAt(j + 1), tAt(i + 1)}, d{index(i + 1, j), sAt(j), tAt(i + 1)};
      Vec3 mid = (piece.vertices[a.vertex] + piece.vertices[c.vertex]) * 0.5f;
      // Outward is judged from the middle of the two ring centres, so shifted rings still face the
      // right way.
      Vec3 axis{(rings[i].cx + rings[i + 1].cx) * 0.5f, (rings[i].cy + rings[i + 1].cy) * 0.5f, mid.z};
      Vec3 out = mid - axis;
      out.z = 0;
      if (Length(out) < 1e-6f) out = {0, 0, 1};
      AddOriented(piece, a, b, c, out);
      AddOriented(piece, a, c, d, out);
    }
  }
  // Caps: a centre vertex on each end closes the piece.
  for (int end = 0; end < 2; ++end) {
    int i = end == 0 ? 0 : n - 1;
    const Ring& ring = rings[i];
    if (ring.rx < 1e-5f && ring.ry < 1e-5f) continue;   // already a point
    int centre = static_cast<int>(piece.vertices.size());
    piece.vertices.push_back({ring.cx, ring.cy, ring.z});
    Vec3 out{0, 0, end == 0 ? -1.0f : 1.0f};
    float tc = tAt(i);
    for (int j = 0; j < segments; ++j) {
      PieceCorner a{centre, (sAt(j) + sAt(j + 1)) * 0.5f, tc};
      PieceCorner b{index(i, j), sAt(j), tc}, c{index(i, j + 1), sAt(j + 1), tc};
      AddOriented(piece, a, b, c, out);
    }
  }
  PlacePiece(piece, placement);
  return piece;
}

Piece Prism(int bone, const std::vector<Vec3>& outline, float thickness, UvRect uv, UvRect rimUv,
            const Xform& placement) {
  Piece piece;
  piece.bone = bone;
  piece.smooth = false;
  const int n = static_cast<int>(outline.size());
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  Vec3 centre;
  for (const Vec3& p : outline) {
    minX = std::fmin(minX, p.x); maxX = std::fmax(maxX, p.x);
    minY = std::fmin(minY, p.y); maxY = std::fmax(maxY, p.y);
    // The mean of the corners is the hub of both face fans, so it must lie inside the outline.
    centre = centre + p * (1.0f / n);
  }
  // The outline needs some extent in both x and y, or these divide by zero.
  auto sOf = [&](const Vec3& p) { return uv.s0 + (uv.s1 - uv.s0) * (p.x - minX) / (maxX - minX); };
  auto tOf = [&](const Vec3& p) { return uv.t0 + (uv.t1 - uv.t0) * (maxY - p.y) / (maxY - minY); };
  // Lower corners take indices 0 to n - 1 and upper ones n to 2n - 1; the rim below relies on this
  // order.
  for (int side = 0; side < 2; ++side)
    for (const Vec3& p : outline) piece.vertices.push_back({p.x, p.y, side == 0 ? -thickness / 2 : thickness / 2});
  for (int side = 0; side < 2; ++side) {
    int c = static_cast<int>(piece.vertices.size());
    piece.vertices.push_back({centre.x, centre.y, side == 0 ? -thickness / 2 : thickness / 2});
    Vec3 out{0, 0, side == 0 ? -1.0f : 1.0f};
    for (int j = 0; j < n; ++j) {
      int k = (j + 1) % n;
      const Vec3& pj = outline[j];
      const Vec3& pk = outline[k];
      AddOriented(piece, {c, sOf(centre), tOf(centre)}, {side * n + j, sOf(pj), tOf(pj)},
                  {side * n + k, sOf(pk), tOf(pk)}, out);
    }
  }
  for (int j = 0; j < n; ++j) {
    int k = (j + 1) % n;
    float s0 = rimUv.s0 + (rimUv.s1 - rimUv.s0) * j / n, s1 = rimUv.s0 + (rimUv.s1 - rimUv.s0) * (j + 1) / n;
    Vec3 mid = (outline[j] + outline[k]) * 0.5f;
    Vec3 out = mid - centre;
    out.z = 0;
    PieceCorner a{j, s0, rimUv.t1}, b{k, s1, rimUv.t1}, c{n + k, s1, rimUv.t0}, d{n + j, s0, rimUv.t0};
    AddOriented(piece, a, b, c, out);
    AddOriented(piece, a, c, d, out);
  }
  PlacePiece(piece, placement);
  return piece;
}
