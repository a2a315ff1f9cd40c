// A loaded model's triangles as indexed arrays: every distinct corner once,
// for drawing with glDrawElements. Built after parsing, without GL.
#pragma once

#include <cstdint>

#include "assets/model.h"

struct ModelMesh {
  int32_t cornerCount;     // distinct corners: same vertex, texture point and normal in every key frame
  uint16_t* vertexOf;      // cornerCount: the frame position each corner takes
  int32_t* normalOf;       // cornerCount: the file corner (triangle * 3 + k) whose normals it takes
  float* texCoords;        // cornerCount * 2
  uint16_t* indices;       // triangleCount * 3, the triangles in file order
  // Only for a model of one key frame in all: its corners' positions and
  // normals ready to draw, scene axes (y up). Null otherwise.
  float* staticPositions;  // cornerCount * 3
  float* staticNormals;    // cornerCount * 3
  // Bounds of every key frame, scene axes: a blend of two frames lies inside.
  float boxMin[3], boxMax[3];
};

// Fills model->mesh; false (and mesh null) only when memory runs out.
bool BuildModelMesh(Model* model);
void FreeModelMesh(Model* model);
