// Any bytes as a model file: the loader must fail cleanly or give a model
// whose every index stays inside its arrays, and wrapping must end.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_scratch.h"

#include "assets/model.h"
#include "assets/model_draw.h"
#include "content/writers/writers.h"

namespace {

// The lambda runs once per process, at the first call, so every input overwrites the same file and
// later calls cost nothing. mkstemp replaces the X's in the buffer with a name no other file has,
// which keeps fuzzers running side by side off each other's input.
const std::string& FuzzPath() {
  static const std::string path = [] {
    std::string patternName = FuzzScratchPattern("fuzz-model");
  char* pattern = &patternName[0];
    const int fd = mkstemp(pattern);
    // Only the name is needed: the file is opened again by path for each input.
    if (fd >= 0) close(fd);
    return std::string(pattern);
  }();
  return path;
}

// With DUNMARROW_FUZZ_SEEDS=<folder>, writes a few valid models there to start from.
void WriteSeeds(const char* folder) {
  ModelData model;
  model.vertexCount = 3;
  ModelTriangleData triangle;
  triangle.corners[1].vertex = 1;
  triangle.corners[2].vertex = 2;
  model.triangles = {triangle, triangle};
  ModelAnimationData animation;
  animation.frameDuration = 0.1f;
  // Array lengths follow from the counts above: 3 vertices x 3 floats = 9 positions, 2 triangles x
  // 3 corners x 3 floats = 18 normals.
  animation.frames.assign(2, ModelFrameData{std::vector<float>(9, 1.0f), std::vector<float>(18, 0.5f)});
  model.animations = {animation, ModelAnimationData{}};
  WriteModelFile(std::string(folder) + "/seed_small.dnm", model);
  model.animations.clear();
  WriteModelFile(std::string(folder) + "/seed_no_animations.dnm", model);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seeds = std::getenv("DUNMARROW_FUZZ_SEEDS")) WriteSeeds(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(FuzzPath().c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  Model model;
  if (!LoadModel(FuzzPath().c_str(), &model)) return 0;
  // The counts are checked first because the loops below use them as bounds.
  if (model.vertexCount < 0 || model.vertexCount > MODEL_MAX_VERTICES || model.triangleCount < 0 ||
      model.triangleCount > MODEL_MAX_TRIANGLES || model.animationCount < 0)
    std::abort();
  for (int32_t i = 0; i < model.triangleCount; ++i)
    for (const ModelCorner& corner : model.triangles[i].corners)
      if (corner.vertex >= model.vertexCount) std::abort();
  // Touch every stored value so that a short array shows up under ASan.
  volatile float sink = 0;
  for (int32_t a = 0; a < model.animationCount; ++a) {
    const ModelAnimation& animation = model.animations[a];
    // The frames pointer must be null exactly when there are no frames.
    if (animation.frameCount < 0 || (animation.frameCount == 0) != (animation.frames == nullptr)) std::abort();
    for (int32_t f = 0; f < animation.frameCount; ++f) {
      for (int32_t i = 0; i < model.vertexCount * 3; ++i) sink = sink + animation.frames[f].positions[i];
      for (int32_t i = 0; i < model.triangleCount * 9; ++i) sink = sink + animation.frames[f].normals[i];
    }
    // With 2 frames of 0.1 the first start is 0.73 and must land in [0, 0.2). At -1e30 adding a
    // length that small no longer changes a float, so wrapping by repeated addition would never
    // end.
    for (float start : {animation.frameDuration * 7.3f, -1e30f, 3.5f}) {
      float time = start;
      WrapAnimationTime(&time, &model, a);
      const float length = static_cast<float>(animation.frameCount) * animation.frameDuration;
      // A zero, negative or non-finite length has no range to land in, so there the call only has
      // to return. The negated test also catches a time that is NaN.
      if (length > 0 && std::isfinite(length) && !(time >= 0 && time < length)) std::abort();
    }
  }
  FreeModel(&model);
  return 0;
}
