// Building the indexed corner arrays of a model once it is parsed.
#include "assets/model_mesh.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// Also serves a half-built mesh: BuildModelMesh value-initialises the struct, so arrays not yet
// allocated are null and delete[] ignores them.
void Release(ModelMesh* mesh) {
  delete[] mesh->vertexOf;
  delete[] mesh->normalOf;
  delete[] mesh->texCoords;
  delete[] mesh->indices;
  delete[] mesh->staticPositions;
  delete[] mesh->staticNormals;
  delete mesh;
}

// Corners are numbered through the whole file, three per triangle: corner 7 is corner 1 of
// triangle 2. The same number times 3 finds its normal in a frame's normals.
const ModelCorner& CornerAt(const Model* model, int32_t corner) {
  return model->triangles[corner / 3].corners[corner % 3];
}

// Comparing bits keeps equality in step with the hash: 0.0 and -0.0 count as different, and a NaN
// matches its own bit pattern.
uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Two file corners may share one array entry when nothing drawn differs:
// the vertex, the texture point and the normal in every key frame.
bool SameCorner(const Model* model, int32_t a, int32_t b) {
  const ModelCorner& ca = CornerAt(model, a);
  const ModelCorner& cb = CornerAt(model, b);
  if (ca.vertex != cb.vertex || Bits(ca.s) != Bits(cb.s) || Bits(ca.t) != Bits(cb.t)) return false;
  // One entry serves every key frame, so a single differing normal keeps two corners apart.
  // Positions need no comparison, because an equal vertex index means equal positions in each
  // frame.
  for (int32_t n = 0; n < model->animationCount; ++n) {
    const ModelAnimation& animation = model->animations[n];
    for (int32_t f = 0; f < animation.frameCount; ++f) {
      const float* normals = animation.frames[f].normals;
      if (std::memcmp(normals + a * 3, normals + b * 3, 3 * sizeof(float)) != 0) return false;
    }
  }
  return true;
}

// Mixes only values that SameCorner also compares, so equal corners always hash alike. A collision
// costs just a further comparison.
uint64_t CornerHash(const Model* model, int32_t corner) {
  const ModelCorner& c = CornerAt(model, corner);
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint32_t value) { h = (h ^ value) * 1099511628211ull; };
  mix(c.vertex);
  mix(Bits(c.s));
  mix(Bits(c.t));
  // The first key frame's normal separates most corners; the rest are compared.
  if (model->animationCount > 0 && model->animations[0].frameCount > 0) {
    const float* n = model->animations[0].frames[0].normals + corner * 3;
    for (int k = 0; k < 3; ++k) mix(Bits(n[k]));
  }
  return h;
}

int32_t KeyFrameCount(const Model* model) {
  int32_t count = 0;
  for (int32_t n = 0; n < model->animationCount; ++n) count += model->animations[n].frameCount;
  return count;
}

}  // namespace

// Needs the triangles and all key frames already parsed. The model receives the mesh only at the
// very end; on false its mesh stays null and everything allocated here has been released.
bool BuildModelMesh(Model* model) {
  model->mesh = nullptr;
  ModelMesh* mesh = new (std::nothrow) ModelMesh();
  if (!mesh) return false;
  const int32_t fileCorners = model->triangleCount * 3;
  // Sized for the worst case, in which no two corners are shared; afterwards only the first
  // cornerCount entries of the per-entry arrays are in use.
  mesh->indices = new (std::nothrow) uint16_t[fileCorners];
  mesh->vertexOf = new (std::nothrow) uint16_t[fileCorners];
  mesh->normalOf = new (std::nothrow) int32_t[fileCorners];
  mesh->texCoords = new (std::nothrow) float[static_cast<size_t>(fileCorners) * 2];
  if (!mesh->indices || !mesh->vertexOf || !mesh->normalOf || !mesh->texCoords) {
    Release(mesh);
    return false;
  }

  // Open addressing over the entries made so far, keyed by the corner hash:
  // no allocation per corner, at most half full.
  size_t slots = 16;
  while (slots < static_cast<size_t>(fileCorners) * 2) slots *= 2;
  // Holds entry numbers, with -1 for a free slot. The size is a power of two so that a mask can
  // wrap the probe: 300 corners ask for 600 slots and get 1024.
  std::vector<int32_t> table;
  std::vector<uint64_t> entryHash;
  // The vectors throw where the nothrow allocations return null; the mesh is a raw pointer and
  // would leak if the exception passed through.
  try {
    table.assign(slots, -1);
    entryHash.resize(static_cast<size_t>(fileCorners));
  } catch (const std::bad_alloc&) {
    Release(mesh);
    return false;
  }
  for (int32_t corner = 0; corner < fileCorners; ++corner) {
    const uint64_t hash = CornerHash(model, corner);
    size_t slot = static_cast<size_t>(hash) & (slots - 1);
    int32_t entry = -1;
    // Linear probing; it ends because a table at most half full always has a free slot.
    for (; table[slot] >= 0; slot = (slot + 1) & (slots - 1)) {
      const int32_t candidate = table[slot];
      // The cheap hash test comes first, since SameCorner may walk every key frame. normalOf gives
      // the file corner that created the entry.
      if (entryHash[candidate] == hash && SameCorner(model, mesh->normalOf[candidate], corner)) {
        entry = candidate;
        break;
      }
    }
    if (entry < 0) {
      entry = mesh->cornerCount++;
      const ModelCorner& c = CornerAt(model, corner);
      mesh->vertexOf[entry] = c.vertex;
      mesh->normalOf[entry] = corner;
      mesh->texCoords[entry * 2] = c.s;
      mesh->texCoords[entry * 2 + 1] = c.t;
      entryHash[entry] = hash;
      // The probe stopped at this free slot, so later searches for the same corner pass through
      // it.
      table[slot] = entry;
    }
    // At most 3 * MODEL_MAX_TRIANGLES entries: always fits 16 bits.
    mesh->indices[corner] = static_cast<uint16_t>(entry);
  }

  // The first vertex seeds both ends of the box; otherwise the zeroed box would always include the
  // origin. The box spans the vertices of all key frames and stays zero when there are none.
  bool anyPosition = false;
  for (int32_t n = 0; n < model->animationCount; ++n) {
    const ModelAnimation& animation = model->animations[n];
    for (int32_t f = 0; f < animation.frameCount; ++f) {
      const float* positions = animation.frames[f].positions;
      for (int32_t v = 0; v < model->vertexCount; ++v) {
        // File axes have z up; the scene has y up.
        const float scene[3] = {positions[v * 3], positions[v * 3 + 2], positions[v * 3 + 1]};
        for (int k = 0; k < 3; ++k) {
          if (!anyPosition || scene[k] < mesh->boxMin[k]) mesh->boxMin[k] = scene[k];
          if (!anyPosition || scene[k] > mesh->boxMax[k]) mesh->boxMax[k] = scene[k];
        }
        anyPosition = true;
      }
    }
  }

  // With a single key frame the corners never change, so they are gathered once here and
  // DrawModelFrame sends them without gathering again.
  if (KeyFrameCount(model) == 1 && mesh->cornerCount > 0) {
    const ModelFrame* frame = nullptr;
    // The counts add up to 1 and none is negative, so exactly one animation matches and frame
    // cannot stay null.
    for (int32_t n = 0; n < model->animationCount && !frame; ++n)
      if (model->animations[n].frameCount == 1) frame = &model->animations[n].frames[0];
    mesh->staticPositions = new (std::nothrow) float[static_cast<size_t>(mesh->cornerCount) * 3];
    mesh->staticNormals = new (std::nothrow) float[static_cast<size_t>(mesh->cornerCount) * 3];
    if (!mesh->staticPositions || !mesh->staticNormals) {
      Release(mesh);
      return false;
    }
    for (int32_t entry = 0; entry < mesh->cornerCount; ++entry) {
      const float* p = frame->positions + mesh->vertexOf[entry] * 3;
      const float* q = frame->normals + mesh->normalOf[entry] * 3;
      float* position = mesh->staticPositions + entry * 3;
      float* normal = mesh->staticNormals + entry * 3;
      // The same exchange of y and z as in GatherFrame: file (1, 2, 3) becomes scene (1, 3, 2).
      position[0] = p[0], position[1] = p[2], position[2] = p[1];
      normal[0] = q[0], normal[1] = q[2], normal[2] = q[1];
    }
  }
  model->mesh = mesh;
  return true;
}

void FreeModelMesh(Model* model) {
  if (!model->mesh) return;
  Release(model->mesh);
  model->mesh = nullptr;
}
