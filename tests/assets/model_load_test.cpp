// The model loader against damaged and borderline files, and animation time wrapping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "assets/model.h"
#include "assets/model_draw.h"
#include "content/writers/writers.h"
#include "fixture_files.h"

namespace {

// Two vertices, one triangle, two animations: one with two frames, one empty.
ModelData SmallModel() {
  // Sizes follow from the counts: 2 vertices give 6 position floats a frame, and 1 triangle gives
  // 3 corners with 9 normal floats. Changing either count means resizing both lists and moving the
  // file offsets used for patching.
  ModelData model;
  model.vertexCount = 2;
  ModelTriangleData triangle;
  triangle.corners[0] = {0, 0.25f, 0.75f};
  triangle.corners[1] = {1, 0.5f, 0.0f};
  triangle.corners[2] = {1, 1.0f, 1.0f};
  model.triangles.push_back(triangle);
  ModelAnimationData walk;
  walk.frameDuration = 0.125f;
  ModelFrameData first, second;
  first.positions = {1, 2, 3, 4, 5, 6};
  // Normals belong to triangle corners, not vertices. The fractions over 120 are chosen to land on
  // the ends of a signed byte, 127 and -128, which decode to slightly more than length 1.
  first.normals = {1, -1, 127.0f / 120, -128.0f / 120, 0, 0, 0.5f, 0, 0};
  second.positions = {-1, -2, -3, -4, -5, -6};
  second.normals = std::vector<float>(9, 0.0f);
  walk.frames = {first, second};
  ModelAnimationData empty;
  empty.frameDuration = 2.0f;
  model.animations = {walk, empty};
  return model;
}

// Overwrites four bytes in place, so the file keeps its length and only the patched field differs.
// The offset must leave four bytes before the end of the vector.
void PutI32(std::vector<uint8_t>& bytes, size_t offset, int32_t value) {
  std::memcpy(&bytes[offset], &value, 4);   // the test machine is little-endian, as the file
}

// Goes through a real file because LoadModel takes a path. Each call overwrites the same fixture,
// so nothing carries over between cases. After a true result the caller has to release the model
// with FreeModel.
bool LoadBytes(const std::vector<uint8_t>& bytes, Model* model) {
  const std::string path = FixturePath("model.dnm");
  if (!WriteFileBytes(path, bytes)) return false;
  return LoadModel(path.c_str(), model);
}

// Offsets in SmallModel's file.
constexpr size_t VERTEX_COUNT_AT = 28, TRIANGLE_COUNT_AT = 32, FIRST_CORNER_AT = 36, ANIMATION_COUNT_AT = 66;
// A corner takes 10 bytes, a 2-byte index and two 4-byte floats, so the triangle at 36 ends at 36
// + 30 = 66. The animation count and the frame duration, 4 bytes each, then lead to 74.
constexpr size_t FRAME_COUNT_AT = 74;   // of the first animation

// The values are exact in binary floating point, hence EXPECT_EQ for positions, texture points and
// durations. Normals pass through a byte and a division, so they are compared with a tolerance.
TEST(LoadModel, ReadsEveryField) {
  Model model;
  ASSERT_TRUE(LoadBytes(EncodeModel(SmallModel()), &model));
  EXPECT_EQ(model.vertexCount, 2);
  EXPECT_EQ(model.triangleCount, 1);
  ASSERT_EQ(model.animationCount, 2);
  EXPECT_EQ(model.triangles[0].corners[0].vertex, 0);
  EXPECT_EQ(model.triangles[0].corners[0].s, 0.25f);
  EXPECT_EQ(model.triangles[0].corners[0].t, 0.75f);
  EXPECT_EQ(model.triangles[0].corners[2].vertex, 1);
  const ModelAnimation& walk = model.animations[0];
  EXPECT_EQ(walk.frameDuration, 0.125f);
  ASSERT_EQ(walk.frameCount, 2);
  EXPECT_EQ(walk.frames[0].positions[2], 3.0f);
  EXPECT_EQ(walk.frames[1].positions[5], -6.0f);
  // Normal bytes 120, -120, 127, -128 and 60.
  EXPECT_FLOAT_EQ(walk.frames[0].normals[0], 1.0f);
  // The byte scale is 120 to a unit: -120 / 120 gives -1, while 127 / 120 = 1.0583 and -128 / 120
  // = -1.0667 show that values past 1 are not clamped.
  EXPECT_FLOAT_EQ(walk.frames[0].normals[1], -1.0f);
  EXPECT_NEAR(walk.frames[0].normals[2], 1.0583f, 1e-4);
  EXPECT_NEAR(walk.frames[0].normals[3], -1.0667f, 1e-4);
  EXPECT_FLOAT_EQ(walk.frames[0].normals[6], 0.5f);
  // An animation without frames is valid and keeps its place in the list. Its frame pointer is
  // null, so readers must check frameCount first.
  EXPECT_EQ(model.animations[1].frameCount, 0);
  EXPECT_EQ(model.animations[1].frames, nullptr);
  FreeModel(&model);
}

// One 32-bit field to overwrite in an otherwise good file, with the result expected from the
// loader.
struct HeaderCase {
  const char* name;
  size_t offset;      // where to patch
  int32_t value;
  bool loads;
};

TEST(LoadModel, HeaderAndCountChecks) {
  const HeaderCase cases[] = {
      {"version 2", 16, 2, false},
      {"version 0", 16, 0, false},
      {"reserved1 set", 20, 1, false},
      {"reserved2 set", 24, 1, false},
      {"negative vertex count", VERTEX_COUNT_AT, -1, false},
      {"vertex count too small for an index", VERTEX_COUNT_AT, 1, false},
      {"negative triangle count", TRIANGLE_COUNT_AT, -1, false},
      {"negative animation count", ANIMATION_COUNT_AT, -1, false},
      {"animation count beyond the file", ANIMATION_COUNT_AT, 0x7FFFFFFF, false},
      {"fewer animations than stored (rest ignored)", ANIMATION_COUNT_AT, 1, true},
      {"no animations", ANIMATION_COUNT_AT, 0, true},
      {"negative frame count", FRAME_COUNT_AT, -1, false},
      {"huge frame count", FRAME_COUNT_AT, 0x7FFFFFFF, false},
  };
  // The file is encoded afresh for each case, so exactly one field is wrong at a time and a
  // refusal can be put down to that field.
  for (const HeaderCase& c : cases) {
    std::vector<uint8_t> bytes = EncodeModel(SmallModel());
    PutI32(bytes, c.offset, c.value);
    Model model;
    const bool loaded = LoadBytes(bytes, &model);
    EXPECT_EQ(loaded, c.loads) << c.name;
    // Only a successful load hands over memory to release; after a refusal the test has nothing to
    // free.
    if (loaded) FreeModel(&model);
  }
}

TEST(LoadModel, MagicMustMatchExactly) {
  const std::vector<uint8_t> good = EncodeModel(SmallModel());
  for (size_t i = 0; i < 16; ++i) {
    std::vector<uint8_t> bytes = good;
    // Flipping one bit is sure to change the byte. For an ASCII letter it swaps upper and lower
    // case, so a comparison that ignored case would be caught too.
    bytes[i] ^= 0x20;
    Model model;
    EXPECT_FALSE(LoadBytes(bytes, &model)) << "magic byte " << i;
  }
  Model model;
  // Fifteen bytes are one short of the magic, so the loader has to notice the short read before it
  // compares.
  EXPECT_FALSE(LoadBytes(std::vector<uint8_t>(good.begin(), good.begin() + 15), &model));
  EXPECT_FALSE(LoadModel(FixturePath("no such model.dnm").c_str(), &model));
}

TEST(LoadModel, CornerIndexMustBeBelowVertexCount) {
  // With 2 vertices the valid indices are 0 and 1, so 2 is the first bad one. 0xFFFF read as a
  // signed 16-bit number would be -1 and slip under a plain upper limit.
  for (uint16_t index : {uint16_t{2}, uint16_t{0xFFFF}}) {
    std::vector<uint8_t> bytes = EncodeModel(SmallModel());
    // Corner 2 starts 2 x 10 = 20 bytes after the first corner, and its index is stored low byte
    // first.
    bytes[FIRST_CORNER_AT + 20] = static_cast<uint8_t>(index & 0xFF);   // corner 2 of triangle 0
    bytes[FIRST_CORNER_AT + 21] = static_cast<uint8_t>(index >> 8);
    Model model;
    EXPECT_FALSE(LoadBytes(bytes, &model)) << index;
  }
}

// Both limits are inclusive: 1000 vertices and 2000 triangles load together, while one more of
// either is refused even when the other count is small.
TEST(LoadModel, LimitsOfVerticesAndTriangles) {
  struct LimitCase {
    int32_t vertices, triangles;
    bool loads;
  } cases[] = {{1000, 2000, true}, {1001, 1, false}, {1, 2001, false}};
  for (const LimitCase& c : cases) {
    ModelData data;
    data.vertexCount = c.vertices;
    data.triangles.resize(c.triangles);   // all corners on vertex 0
    ModelAnimationData animation;
    animation.frames.resize(1);
    data.animations = {animation};
    Model model;
    const bool loaded = LoadBytes(EncodeModel(data), &model);
    EXPECT_EQ(loaded, c.loads) << c.vertices << " vertices, " << c.triangles << " triangles";
    if (loaded) FreeModel(&model);
  }
}

TEST(LoadModel, EveryTruncationFailsAndTrailingBytesAreIgnored) {
  const std::vector<uint8_t> good = EncodeModel(SmallModel());
  // Cuts the file at every length from 0 to one byte short, so each field and array is the one
  // that breaks off in some round.
  for (size_t size = 0; size < good.size(); ++size) {
    Model model;
    EXPECT_FALSE(LoadBytes(std::vector<uint8_t>(good.begin(), good.begin() + size), &model)) << size << " bytes";
  }
  std::vector<uint8_t> longer = good;
  longer.insert(longer.end(), {1, 2, 3, 4, 5});
  Model model;
  ASSERT_TRUE(LoadBytes(longer, &model));
  // Reads from the last frame stored, to show that the five extra bytes did not shift or replace
  // real data.
  EXPECT_EQ(model.animations[0].frames[1].positions[0], -1.0f);
  FreeModel(&model);
}

// With no vertices and no corners a frame has no positions or normals to store. A frame count
// check based on the bytes left must therefore cope with a frame size of zero.
TEST(LoadModel, FramesWithoutVerticesOrTriangles) {
  ModelData data;
  ModelAnimationData animation;
  animation.frames.resize(3);
  data.animations = {animation};
  Model model;
  ASSERT_TRUE(LoadBytes(EncodeModel(data), &model));
  EXPECT_EQ(model.animations[0].frameCount, 3);
  FreeModel(&model);
}

// The animation length is 4 x duration, so a duration of 0.25 gives a length of 1 and the expected
// times can be read as fractions of it.
struct WrapCase {
  const char* name;
  float duration;   // of each of the 4 frames
  float time;
  float expected;
};

// The result lies in a half-open range: zero is allowed, the length itself becomes zero. For
// -1e-9, adding the length 1 rounds to exactly 1 in a float, so a second check has to bring it to
// 0.
TEST(WrapAnimationTime, BringsTimeIntoTheLength) {
  constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
  constexpr float INFINITE = std::numeric_limits<float>::infinity();
  const WrapCase cases[] = {
      {"length", 0.25f, 1.0f, 0.0f},
      {"two and a half lengths", 0.25f, 2.5f, 0.5f},
      {"a quarter before zero", 0.25f, -0.25f, 0.75f},
      {"in range", 0.25f, 0.3f, 0.3f},
      {"zero", 0.25f, 0.0f, 0.0f},
      {"zero length is left alone", 0.0f, 0.7f, 0.7f},
      {"negative length is left alone", -0.25f, 3.0f, 3.0f},
      {"tiny negative rounds onto the length", 0.25f, -1e-9f, 0.0f},
      {"not a number", 0.25f, NOT_A_NUMBER, 0.0f},
      {"infinite", 0.25f, INFINITE, 0.0f},
      {"minus infinite", 0.25f, -INFINITE, 0.0f},
  };
  ModelData data;
  data.vertexCount = 1;
  for (const WrapCase& c : cases) {
    ModelAnimationData animation;
    animation.frameDuration = c.duration;
    // One vertex needs three position floats; without triangles there are no corners, so the
    // normals stay empty.
    animation.frames.resize(4, ModelFrameData{{0, 0, 0}, {}});
    data.animations = {animation};
    Model model;
    ASSERT_TRUE(LoadBytes(EncodeModel(data), &model));
    float time = c.time;
    WrapAnimationTime(&time, &model, 0);
    EXPECT_FLOAT_EQ(time, c.expected) << c.name;
    FreeModel(&model);
  }
}

// Near 1e30 neighbouring floats lie much further apart than the length of 0.3, so subtracting the
// length repeatedly would never change the time. The exact result is not checked, only that it
// falls in the range.
TEST(WrapAnimationTime, HugeTimesEndInRange) {
  ModelData data;
  data.vertexCount = 1;
  ModelAnimationData animation;
  animation.frameDuration = 0.1f;
  animation.frames.resize(3, ModelFrameData{{0, 0, 0}, {}});
  data.animations = {animation};
  Model model;
  ASSERT_TRUE(LoadBytes(EncodeModel(data), &model));
  const float length = 3 * 0.1f;
  for (float start : {1e30f, -1e30f, 123456.7f, -98765.4f}) {
    float time = start;
    WrapAnimationTime(&time, &model, 0);
    EXPECT_GE(time, 0.0f) << start;
    EXPECT_LT(time, length) << start;
  }
  FreeModel(&model);
}

}  // namespace
