// Key-framed, textured triangle meshes loaded from .dnm files.
#pragma once

#include <cstdint>

constexpr int MODEL_MAX_VERTICES = 1000;
constexpr int MODEL_MAX_TRIANGLES = 2000;
constexpr int MODEL_TRIANGLE_RECORD_SIZE = 30;   // bytes in the file
constexpr char MODEL_MAGIC[] = "Korvath 3D Model";   // 16 bytes in the file, no zero

struct ModelCorner {
  uint16_t vertex;   // index into a frame's positions
  float s, t;        // texture coordinates; t = 0 is the top row
};

struct ModelTriangle {
  ModelCorner corners[3];   // drawing order
};

struct ModelFrame {
  float* positions;   // vertexCount * 3, file axes (z up)
  float* normals;     // triangleCount * 9, corner normals, already / 120
};

struct ModelAnimation {
  float frameDuration;   // seconds per key frame
  int32_t frameCount;
  ModelFrame* frames;    // null when frameCount is 0
};

struct ModelMesh;   // assets/model_mesh.h

// Read-only once loaded; owned by whoever loaded it.
struct Model {
  int32_t vertexCount;
  int32_t triangleCount;
  int32_t animationCount;
  ModelTriangle* triangles;
  ModelAnimation* animations;
  ModelMesh* mesh;   // the triangles as indexed corner arrays; null: drawn corner by corner
};

// True when the whole file was read; on false nothing stays allocated and
// the model must be neither drawn nor freed.
bool LoadModel(const char* path, Model* model);
void FreeModel(Model* model);
