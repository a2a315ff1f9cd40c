// Loading and releasing .dnm models. The file is read whole with one read and
// parsed field by field from memory; every failure releases all that the
// attempt allocated.
#include "assets/model.h"

#include "assets/model_mesh.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/core/file_read.h"

namespace {

constexpr int32_t MODEL_VERSION = 1;
// Frames of a model without vertices and triangles take no bytes, so the file
// size cannot bound their number; this does, far above any real animation.
constexpr int64_t MODEL_MAX_EMPTY_FRAMES = 65536;
constexpr int64_t ANIMATION_HEADER_SIZE = 8;   // frameDuration + frameCount

static_assert(sizeof(MODEL_MAGIC) - 1 == 16, "the magic is 16 bytes in the file");
static_assert(MODEL_TRIANGLE_RECORD_SIZE == 3 * (2 + 4 + 4), "three corners of index, s and t");
static_assert(sizeof(float) == 4, "the file's floats are 4 bytes");
// The files are little-endian: on such a host the positions are copied as they stand.
constexpr bool HOST_IS_LITTLE_ENDIAN = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

struct Reader {
  const uint8_t* at;   // the read position
  int64_t remaining;   // bytes left after the read position

  bool Bytes(void* out, size_t count) {
    if (static_cast<uint64_t>(remaining) < count) return false;
    std::memcpy(out, at, count);
    at += count;
    remaining -= static_cast<int64_t>(count);
    return true;
  }
  bool U16(uint16_t* out) {
    unsigned char b[2];
    if (!Bytes(b, 2)) return false;
    *out = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
  }
  bool U32(uint32_t* out) {
    unsigned char b[4];
    if (!Bytes(b, 4)) return false;
    *out = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
    return true;
  }
  bool I32(int32_t* out) {
    uint32_t bits;
    if (!U32(&bits)) return false;
    std::memcpy(out, &bits, 4);
    return true;
  }
  bool F32(float* out) {
    uint32_t bits;
    if (!U32(&bits)) return false;
    std::memcpy(out, &bits, 4);
    return true;
  }
};

// Everything a model owns, whatever stage of loading it reached: the arrays
// are value-initialised, so pointers not yet allocated are null.
void ReleaseModelArrays(Model* model) {
  if (model->animations) {
    for (int32_t a = 0; a < model->animationCount; ++a) {
      ModelAnimation& animation = model->animations[a];
      if (!animation.frames) continue;
      for (int32_t f = 0; f < animation.frameCount; ++f) {
        delete[] animation.frames[f].positions;
        delete[] animation.frames[f].normals;
      }
      delete[] animation.frames;
    }
    delete[] model->animations;
  }
  delete[] model->triangles;
}

bool ReadTriangles(Reader& reader, Model* model) {
  for (int32_t i = 0; i < model->triangleCount; ++i) {
    for (ModelCorner& corner : model->triangles[i].corners) {
      if (!reader.U16(&corner.vertex) || !reader.F32(&corner.s) || !reader.F32(&corner.t)) return false;
      // Drawing indexes the frame's positions with it.
      if (corner.vertex >= model->vertexCount) return false;
    }
  }
  return true;
}

struct NormalTable {
  float value[256];   // by the stored byte, read as signed
  NormalTable() {
    for (int b = 0; b < 256; ++b) value[b] = static_cast<float>(static_cast<signed char>(b)) / 120.0f;
  }
};

bool ReadFrame(Reader& reader, const Model* model, ModelFrame* frame) {
  const size_t positionCount = static_cast<size_t>(model->vertexCount) * 3;
  const size_t normalCount = static_cast<size_t>(model->triangleCount) * 9;
  frame->positions = new (std::nothrow) float[positionCount];
  if (!frame->positions) return false;
  if (HOST_IS_LITTLE_ENDIAN) {
    if (!reader.Bytes(frame->positions, positionCount * sizeof(float))) return false;
  } else {
    for (size_t i = 0; i < positionCount; ++i)
      if (!reader.F32(&frame->positions[i])) return false;
  }
  frame->normals = new (std::nothrow) float[normalCount];
  if (!frame->normals) return false;
  if (static_cast<uint64_t>(reader.remaining) < normalCount) return false;
  // Every stored byte's value once, rather than a division for each of the
  // millions of normals: the same floats.
  static const NormalTable table;
  const uint8_t* stored = reader.at;
  for (size_t i = 0; i < normalCount; ++i) frame->normals[i] = table.value[stored[i]];
  reader.at += normalCount;
  reader.remaining -= static_cast<int64_t>(normalCount);
  return true;
}

bool ReadAnimations(Reader& reader, Model* model) {
  const int64_t frameSize = 12 * static_cast<int64_t>(model->vertexCount) + 9 * static_cast<int64_t>(model->triangleCount);
  for (int32_t a = 0; a < model->animationCount; ++a) {
    ModelAnimation& animation = model->animations[a];
    int32_t frameCount;
    if (!reader.F32(&animation.frameDuration) || !reader.I32(&frameCount)) return false;
    if (frameCount < 0) return false;
    // A count the rest of the file cannot hold would end in a short read
    // anyway; refusing it first keeps a damaged file from asking for gigabytes.
    if (frameSize > 0 ? frameCount > reader.remaining / frameSize : frameCount > MODEL_MAX_EMPTY_FRAMES) return false;
    if (frameCount == 0) continue;   // frames stays null
    animation.frames = new (std::nothrow) ModelFrame[frameCount]();
    if (!animation.frames) return false;
    animation.frameCount = frameCount;
    for (int32_t f = 0; f < frameCount; ++f)
      if (!ReadFrame(reader, model, &animation.frames[f])) return false;
  }
  return true;
}

bool ReadModel(const std::vector<uint8_t>& bytes, Model* model) {
  Reader reader{bytes.data(), static_cast<int64_t>(bytes.size())};

  char magic[16];
  if (!reader.Bytes(magic, sizeof magic) || std::memcmp(magic, MODEL_MAGIC, sizeof magic) != 0) return false;
  int32_t version, reserved1, reserved2;
  if (!reader.I32(&version) || version != MODEL_VERSION) return false;
  if (!reader.I32(&reserved1) || reserved1 != 0) return false;
  if (!reader.I32(&reserved2) || reserved2 != 0) return false;
  if (!reader.I32(&model->vertexCount) || model->vertexCount < 0 || model->vertexCount > MODEL_MAX_VERTICES) return false;
  if (!reader.I32(&model->triangleCount) || model->triangleCount < 0 || model->triangleCount > MODEL_MAX_TRIANGLES)
    return false;

  model->triangles = new (std::nothrow) ModelTriangle[model->triangleCount]();
  if (!model->triangles || !ReadTriangles(reader, model)) return false;

  int32_t animationCount;
  if (!reader.I32(&animationCount) || animationCount < 0) return false;
  if (animationCount > reader.remaining / ANIMATION_HEADER_SIZE) return false;
  model->animations = new (std::nothrow) ModelAnimation[animationCount]();
  if (!model->animations) return false;
  model->animationCount = animationCount;
  return ReadAnimations(reader, model);
}

}  // namespace

bool LoadModel(const char* path, Model* model) {
  std::vector<uint8_t> bytes;
  if (ReadFileBytes(path, FILE_LIMIT_MODEL, &bytes) != FILE_READ_OK) return false;
  *model = Model{};
  bool loaded = ReadModel(bytes, model);
  if (loaded) loaded = BuildModelMesh(model);
  if (!loaded) {
    ReleaseModelArrays(model);
    *model = Model{};
  }
  return loaded;
}

void FreeModel(Model* model) {
  FreeModelMesh(model);
  ReleaseModelArrays(model);
}
