// Closed low-poly pieces modelled in a bone's space, and the parts made of them.
#pragma once

#include <vector>

#include "content/cast/cast_math.h"
#include "content/cast/rig.h"

struct UvRect {
  float s0, t0, s1, t1;   // texture window; t0 is the top edge
};

struct PieceCorner {
  int vertex;   // index into the piece's vertices
  float s, t;
};
struct PieceTriangle {
  PieceCorner corners[3];   // clockwise seen from outside, in file axes
};

struct Piece {
  int bone = BONE_ROOT;         // the bone whose world transform carries the piece
  bool smooth = true;           // averaged vertex normals, else flat faces
  std::vector<Vec3> vertices;   // in the bone's space
  std::vector<PieceTriangle> triangles;
};

// A lathe ring at height z of its axis: half-widths along x and y, centre offset.
struct Ring {
  float z, rx, ry;
  float cx = 0, cy = 0;
};

// Rings from bottom to top; the back of the piece (-y) sits at the rect's
// s0/s1 seam, the front (+y) at its middle; the top ring at t0. placement moves
// the lathe's own frame (axis +z) into the bone's space.
Piece Lathe(int bone, const std::vector<Ring>& rings, int segments, UvRect uv,
            const Xform& placement = Xform{}, float angleOffset = 0.0f, bool smooth = true);

// A flat polygon (convex, in its x-y plane) given a thickness along its z;
// both faces map the polygon's bounds onto uv, the rim onto rimUv.
Piece Prism(int bone, const std::vector<Vec3>& outline, float thickness, UvRect uv, UvRect rimUv,
            const Xform& placement = Xform{});

using Part = std::vector<Piece>;

inline Xform Place(Vec3 degrees, Vec3 translation) { return EulerXform(degrees, translation); }
