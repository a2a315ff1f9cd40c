// Model drawing read back from a real framebuffer: key frames, blends, the
// axis exchange and which winding survives back-face culling.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "assets/model.h"
#include "assets/model_draw.h"
#include "content/writers/writers.h"
#include "fixture_files.h"
#include "gl_window.h"

namespace {

constexpr int ROW = 120;                     // screen row the quads cross
constexpr float QUAD_BOTTOM = 100, QUAD_TOP = 140, QUAD_WIDTH = 32;

// Four corners of an upright quad in file axes (z up, y towards the viewer = depth).
std::vector<float> QuadAt(float left) {
  // Corners run bottom left, bottom right, top right, top left; the index triples in the tests
  // rely on that order for their winding.
  return {left, 0, QUAD_BOTTOM, left + QUAD_WIDTH, 0, QUAD_BOTTOM,
          left + QUAD_WIDTH, 0, QUAD_TOP, left, 0, QUAD_TOP};
}

ModelTriangleData Triangle(uint16_t a, uint16_t b, uint16_t c) {
  ModelTriangleData triangle;
  triangle.corners[0].vertex = a;
  triangle.corners[1].vertex = b;
  triangle.corners[2].vertex = c;
  return triangle;
}

// Clockwise seen from the viewer in file axes: the winding that must stay visible.
ModelData QuadModel(const std::vector<float>& lefts, float frameDuration) {
  // Each entry of lefts becomes a key frame, and an empty list an animation without frames.
  // Normals are stored per triangle corner, not per vertex: 2 triangles * 3 corners * 3 floats =
  // 18.
  ModelData data;
  data.vertexCount = 4;
  data.triangles = {Triangle(0, 1, 2), Triangle(0, 2, 3)};
  ModelAnimationData animation;
  animation.frameDuration = frameDuration;
  for (float left : lefts) animation.frames.push_back({QuadAt(left), std::vector<float>(18, 0.0f)});
  data.animations = {animation};
  return data;
}

// Each call overwrites the same fixture file, and the caller must hand the model to FreeModel.
// EXPECT is used because ASSERT returns without a value, which does not compile in a function
// returning a Model.
Model Load(const ModelData& data) {
  Model model{};
  const std::string path = FixturePath("draw.dnm");
  EXPECT_TRUE(WriteModelFile(path, data));
  EXPECT_TRUE(LoadModel(path.c_str(), &model));
  return model;
}

struct Span {
  int first = -1, last = -1;   // lit columns of a row; -1 when none
  bool operator==(const Span& other) const { return first == other.first && last == other.last; }
  bool operator!=(const Span& other) const { return !(*this == other); }
};
std::ostream& operator<<(std::ostream& out, const Span& span) { return out << "[" << span.first << ", " << span.last << "]"; }

// The quads are white on black, so half of the red channel decides. Only the outermost lit columns
// are kept: a gap goes unnoticed, and two quads at 16 and 160 read as [16, 191].
Span LitSpan(int y) {
  std::vector<uint8_t> row(TEST_WINDOW_SIZE * 4);
  glFinish();
  glReadPixels(0, y, TEST_WINDOW_SIZE, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
  Span span;
  for (int x = 0; x < TEST_WINDOW_SIZE; ++x) {
    if (row[x * 4] < 128) continue;
    if (span.first < 0) span.first = x;
    span.last = x;
  }
  return span;
}

// The right edge is exclusive, as a pixel is lit when its centre is covered: left 16 gives columns
// 16 to 47.
Span Columns(float left) { return {static_cast<int>(left), static_cast<int>(left + QUAD_WIDTH) - 1}; }

TEST(DrawModel, KeyFramesAndBlends) {
  REQUIRE_GL_WINDOW();
  // Uneven gaps between the key frames tell the blends apart. Half way from 16 to 80 is 48; after
  // frame 2 the target is frame 0 again, so 2.5 gives (208 + 16) / 2 = 112 and 2.25 gives 208 -
  // 192 / 4 = 160.
  Model model = Load(QuadModel({16, 80, 208}, 1.0f));
  struct Case {
    const char* name;
    float time;
    float left;   // expected left edge of the quad
  } cases[] = {
      {"time 0 is key frame 0", 0.0f, 16},
      {"half way to frame 1", 0.5f, 48},
      {"frame 2 exactly", 2.0f, 208},
      {"after the last frame blends back to frame 0", 2.5f, 112},
      {"a quarter into the wrap", 2.25f, 160},
  };
  for (const Case& c : cases) {
    // Without the clear, the quad of the case before would widen the span.
    glClear(GL_COLOR_BUFFER_BIT);
    DrawModelAnimated(&model, 0, 0, c.time);
    EXPECT_EQ(LitSpan(ROW), Columns(c.left)) << c.name;
  }
  for (int frame = 0; frame < 3; ++frame) {
    glClear(GL_COLOR_BUFFER_BIT);
    DrawModelFrame(&model, 0, 0, frame);
    EXPECT_EQ(LitSpan(ROW), Columns(std::vector<float>{16, 80, 208}[frame])) << "frame " << frame;
  }
  // File z is screen height: the quad spans rows 100..139 and nothing else.
  EXPECT_NE(LitSpan(static_cast<int>(QUAD_TOP) - 1), Span{});
  EXPECT_EQ(LitSpan(static_cast<int>(QUAD_TOP)), Span{});
  EXPECT_EQ(LitSpan(static_cast<int>(QUAD_BOTTOM) - 1), Span{});
  FreeModel(&model);
}

TEST(DrawModel, AnimationsThatCannotBlend) {
  REQUIRE_GL_WINDOW();
  // In the two-frame cases a blend would show as a shifted edge: with a length of 1, time 0.3
  // would put it at 16 + 0.3 * 64 = 35.2. Columns(16) therefore means that frame 0 alone was
  // drawn.
  struct Case {
    const char* name;
    std::vector<float> lefts;
    float duration;
    float time;
    Span expected;
  } cases[] = {
      {"one frame is static", {64}, 0.5f, 0.4f, Columns(64)},
      {"zero length shows frame 0", {16, 80}, 0.0f, 0.3f, Columns(16)},
      {"negative length shows frame 0", {16, 80}, -1.0f, 0.3f, Columns(16)},
      {"not a number shows frame 0", {16, 80}, 1.0f, std::numeric_limits<float>::quiet_NaN(), Columns(16)},
      {"infinite time shows frame 0", {16, 80}, 1.0f, std::numeric_limits<float>::infinity(), Columns(16)},
      {"no frames draws nothing", {}, 1.0f, 0.0f, Span{}},
  };
  for (const Case& c : cases) {
    Model model = Load(QuadModel(c.lefts, c.duration));
    glClear(GL_COLOR_BUFFER_BIT);
    DrawModelAnimated(&model, 0, 0, c.time);
    EXPECT_EQ(LitSpan(ROW), c.expected) << c.name;
    FreeModel(&model);
  }
}

TEST(DrawModel, WindingThatStaysFrontFacing) {
  REQUIRE_GL_WINDOW();
  // Left quad as the writers document it (clockwise from the viewer in file
  // axes), right quad with every triangle reversed.
  ModelData data;
  data.vertexCount = 8;
  // Vertices 0 to 3 are the left quad, 4 to 7 the right one, whose triples swap their last two
  // corners and so turn the other way.
  data.triangles = {Triangle(0, 1, 2), Triangle(0, 2, 3), Triangle(4, 6, 5), Triangle(4, 7, 6)};
  std::vector<float> positions = QuadAt(16);
  const std::vector<float> right = QuadAt(160);
  positions.insert(positions.end(), right.begin(), right.end());
  ModelAnimationData animation;
  animation.frames.push_back({positions, std::vector<float>(36, 0.0f)});
  data.animations = {animation};
  Model model = Load(data);
  DrawModelFrame(&model, 0, 0, 0);
  EXPECT_EQ(LitSpan(ROW), Columns(16));
  glDisable(GL_CULL_FACE);   // both exist: only culling hid the right one
  // Drawn over the first picture without a clear. Culling stays off until the next ResetTestState
  // enables it.
  DrawModelFrame(&model, 0, 0, 0);
  EXPECT_EQ(LitSpan(ROW), (Span{16, 191}));
  FreeModel(&model);
}

TEST(DrawModel, PositionsAndNormalsSwapYAndZ) {
  REQUIRE_GL_WINDOW();
  // Feedback mode returns the window coordinates of what was sent.
  ModelData data;
  data.vertexCount = 3;
  data.triangles = {Triangle(0, 1, 2)};
  ModelAnimationData animation;
  animation.frames.push_back({{1, 2, 3, 5, 2, 3, 5, 2, 7}, std::vector<float>(9, 0.0f)});
  data.animations = {animation};
  Model model = Load(data);
  GLfloat feedback[64];
  glFeedbackBuffer(64, GL_3D, feedback);
  glRenderMode(GL_FEEDBACK);
  DrawModelFrame(&model, 0, 0, 0);
  // Going back to render mode ends the feedback and returns the number of values written. One
  // triangle gives a token, a corner count and 3 * 3 coordinates, 11 in all; a culled one would
  // give none, and an overflow a negative number.
  ASSERT_GE(glRenderMode(GL_RENDER), 11);
  ASSERT_EQ(feedback[0], GL_POLYGON_TOKEN);
  ASSERT_EQ(feedback[1], 3.0f);
  // (1, 2, 3) arrives as (1, 3, 2): x, height 3, depth 2 (window depth 0.5 - 2 / 20).
  EXPECT_FLOAT_EQ(feedback[2], 1.0f);
  EXPECT_FLOAT_EQ(feedback[3], 3.0f);
  EXPECT_NEAR(feedback[4], 0.4f, 1e-5);
  EXPECT_FLOAT_EQ(feedback[5], 5.0f);
  EXPECT_FLOAT_EQ(feedback[9], 7.0f);
  FreeModel(&model);

  // Normals: a light straight above (scene +y) lights the quad whose stored
  // normal is file +z and leaves the one facing file +y black.
  ModelData lit = QuadModel({16}, 1.0f);
  lit.vertexCount = 8;
  lit.triangles.push_back(Triangle(4, 5, 6));
  lit.triangles.push_back(Triangle(4, 6, 7));
  std::vector<float>& frame = lit.animations[0].frames[0].positions;
  const std::vector<float> right = QuadAt(160);
  frame.insert(frame.end(), right.begin(), right.end());
  std::vector<float>& normals = lit.animations[0].frames[0].normals;
  // The 18 zeros from QuadModel make way for 36 values, six corners for each quad in the order of
  // the triangles.
  normals.clear();
  for (int corner = 0; corner < 6; ++corner) normals.insert(normals.end(), {0, 0, 1});
  for (int corner = 0; corner < 6; ++corner) normals.insert(normals.end(), {0, 1, 0});
  Model litModel = Load(lit);
  // The last value of above, 0, makes it a direction and not a point. With no ambient or specular
  // part, a face edge-on to the light comes out black.
  const GLfloat black[] = {0, 0, 0, 1}, white[] = {1, 1, 1, 1}, above[] = {0, 1, 0, 0};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  glLightfv(GL_LIGHT0, GL_AMBIENT, black);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, black);
  glLightfv(GL_LIGHT0, GL_POSITION, above);
  glMaterialfv(GL_FRONT, GL_AMBIENT, black);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
  glMaterialfv(GL_FRONT, GL_SPECULAR, black);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  // No clear is needed first: feedback mode wrote no pixels, so the screen is still black from the
  // reset.
  DrawModelAnimated(&litModel, 0, 0, 0.0f);
  glDisable(GL_LIGHTING);
  // ResetTestState turns lighting off but leaves this light alone.
  glDisable(GL_LIGHT0);
  EXPECT_EQ(LitSpan(ROW), Columns(16));
  EXPECT_EQ(ReadPixel(176, ROW)[0], 0);
  FreeModel(&litModel);
}

TEST(DrawModel, BindsItsTextureButNothingWithoutVertices) {
  REQUIRE_GL_WINDOW();
  GLuint names[2];
  glGenTextures(2, names);
  ModelData empty;
  ModelAnimationData animation;
  // A single frame without positions: there is a frame to pick but nothing to draw.
  animation.frames.resize(1);
  empty.animations = {animation};
  Model emptyModel = Load(empty);
  // names[0] serves as a marker: if it is still bound afterwards, neither call left names[1] in
  // its place. Texturing is off, so the names need no image.
  glBindTexture(GL_TEXTURE_2D, names[0]);
  DrawModelAnimated(&emptyModel, names[1], 0, 0.0f);
  DrawModelFrame(&emptyModel, names[1], 0, 0);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), names[0]);
  FreeModel(&emptyModel);

  Model quad = Load(QuadModel({16}, 1.0f));
  DrawModelAnimated(&quad, names[1], 0, 0.0f);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), names[1]);
  FreeModel(&quad);
  // Deleting the bound texture sets the binding back to 0, so the next test does not inherit it.
  glDeleteTextures(2, names);
}

}  // namespace
