/*
 * Turns the posed pieces of one part of a figure into model data: triangles shared by the whole
 * model and, for each animation, frames of positions and normals. BakePart numbers the vertices
 * and triangles; BakeFrame fills each frame by walking the same pieces in the same order, so the
 * two walks must stay alike. FloorShifts works out one height for each frame, which BakeFrame adds
 * to its pieces.
 */
#include "content/cast/bake.h"

#include <algorithm>
#include <cmath>

#include "content/cast/poses.h"

namespace {

// Parts that meet the floor; weapons may dip below it.
bool RestsOnFloor(CastPart part) {
  return part == CAST_BODY || part == CAST_HEAD || part == CAST_HAND_LEFT || part == CAST_HAND_RIGHT;
}

int BoneInAnimation(const Piece& piece, CastPart part, const AnimationPlan& plan) {
  if (part == CAST_WEAPON && piece.bone == BONE_HAND_R) return plan.weaponBone;
  return piece.bone;
}

// Shift that puts the lowest point of the figure on the floor for each frame.
std::vector<float> FloorShifts(CastKind kind, const AnimationPlan& plan, const std::vector<Pose>& poses) {
  std::vector<float> shifts(poses.size(), 0.0f);
  if (!plan.grounded) return shifts;
  std::vector<Part> parts;
  // All the floor parts are built, whichever part is being baked, so that parts baked apart get
  // the same shift in a frame and still fit together.
  for (int p = 0; p < CAST_PART_COUNT; ++p)
    if (RestsOnFloor(static_cast<CastPart>(p))) parts.push_back(BuildPart(kind, static_cast<CastPart>(p)));
  for (size_t f = 0; f < poses.size(); ++f) {
    BoneTransforms world = PoseBones(poses[f]);
    float lowest = 1e9f;
    for (const Part& part : parts)
      for (const Piece& piece : part)
        for (const Vec3& v : piece.vertices) lowest = std::min(lowest, Apply(world[piece.bone], v).z);
    // A lowest point at -2 gives a shift of 2, and one at 3 gives -3, so a figure is lowered as
    // well as raised.
    shifts[f] = -lowest;
  }
  return shifts;
}

void BakeFrame(const Part& pieces, CastPart part, const AnimationPlan& plan, const Pose& pose, float shift,
               ModelFrameData& frame) {
  BoneTransforms world = PoseBones(pose);
  for (const Piece& piece : pieces) {
    Xform m = world[BoneInAnimation(piece, part, plan)];
    // m is a copy, so pieces that share a bone are each shifted just once.
    m.t.z += shift;
    std::vector<Vec3> placed;
    for (const Vec3& v : piece.vertices) placed.push_back(Apply(m, v));
    for (const Vec3& v : placed) {
      frame.positions.push_back(v.x);
      frame.positions.push_back(v.y);
      frame.positions.push_back(v.z);
    }
    // Corners run clockwise seen from outside, so the outward normal is the reversed cross product.
    std::vector<Vec3> faceNormals, vertexNormals(placed.size());
    for (const PieceTriangle& tri : piece.triangles) {
      Vec3 a = placed[tri.corners[0].vertex], b = placed[tri.corners[1].vertex], c = placed[tri.corners[2].vertex];
      // With a = (0,0,0), b = (0,1,0) and c = (1,0,0), clockwise from above, this gives (0,0,1),
      // pointing up. The sum for the vertices takes n before it is normalized, so larger triangles
      // weigh more in a smooth normal.
      Vec3 n = Cross(c - a, b - a);
      faceNormals.push_back(Normalized(n));
      for (const PieceCorner& corner : tri.corners) vertexNormals[corner.vertex] = vertexNormals[corner.vertex] + n;
    }
    for (size_t t = 0; t < piece.triangles.size(); ++t) {
      for (const PieceCorner& corner : piece.triangles[t].corners) {
        // Normals go out one for each corner, not each vertex, in triangle order; a flat piece
        // repeats its face normal for all three corners.
        Vec3 n = piece.smooth ? Normalized(vertexNormals[corner.vertex]) : faceNormals[t];
        frame.normals.push_back(n.x);
        frame.normals.push_back(n.y);
        frame.normals.push_back(n.z);
      }
    }
  }
}

ModelAnimationData BakeAnimation(CastKind kind, const Part& pieces, CastPart part, const AnimationPlan& plan) {
  std::vector<Pose> poses = ResolveFrames(plan);
  std::vector<float> shifts = FloorShifts(kind, plan, poses);
  ModelAnimationData animation;
  animation.frameDuration = plan.frameDuration;
  for (size_t f = 0; f < poses.size(); ++f) {
    ModelFrameData frame;
    BakeFrame(pieces, part, plan, poses[f], shifts[f], frame);
    animation.frames.push_back(std::move(frame));
  }
  return animation;
}

}  // namespace

ModelData BakePart(CastKind kind, CastPart part) {
  Part pieces = BuildPart(kind, part);
  ModelData model;
  for (const Piece& piece : pieces) {
    for (const PieceTriangle& tri : piece.triangles) {
      ModelTriangleData out;
      // Corner indices count within their own piece, so the vertices of earlier pieces are added:
      // after a first piece of 8 vertices, vertex 3 of the second becomes 11. The sum has to fit
      // in 16 bits.
      for (int k = 0; k < 3; ++k)
        out.corners[k] = {static_cast<uint16_t>(model.vertexCount + tri.corners[k].vertex), tri.corners[k].s,
                          tri.corners[k].t};
      model.triangles.push_back(out);
    }
    model.vertexCount += static_cast<int32_t>(piece.vertices.size());
  }
  const int count = CastAnimationCount(kind);
  if (part == CAST_POTION) {
    // The bottle plays its own animation 0 in step with the drinking hand;
    // the other rows only pad the file to the kind's count.
    ModelAnimationData drink = BakeAnimation(kind, pieces, part, PlanAnimation(kind, 12));
    model.animations.push_back(drink);
    ModelAnimationData still;
    still.frameDuration = drink.frameDuration;
    // The drinking plan must give at least one frame for this.
    still.frames.push_back(drink.frames.front());
    for (int a = 1; a < count; ++a) model.animations.push_back(still);
    return model;
  }
  for (int a = 0; a < count; ++a) model.animations.push_back(BakeAnimation(kind, pieces, part, PlanAnimation(kind, a)));
  return model;
}
