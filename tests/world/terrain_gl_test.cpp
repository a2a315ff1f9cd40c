// Areas with their real models and textures, and terrain drawing, in a GL window.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/assets/gl_window.h"
#include "scene/camera.h"
#include "settings/settings.h"
#include "world/terrain_draw.h"
#include "world/terrain_query.h"
#include "world_fixture.h"

namespace {

// One upward-facing unit square at height z, wound as the game's mirror wants
// (clockwise seen from above in file axes).
ModelData Square(float z) {
  ModelData model;
  model.vertexCount = 4;
  ModelAnimationData animation;
  ModelFrameData frame;
  // Four shared positions, but the normals below are added per triangle corner, so the frame ends
  // with six of them.
  frame.positions = {0, 0, z, 1, 0, z, 1, 1, z, 0, 1, z};
  // Both triangles share the diagonal from 0 to 2. The first goes (0,0), (1,1), (1,0), which is
  // clockwise from above; swapping two corners would turn the face over.
  const uint16_t order[2][3] = {{0, 2, 1}, {0, 3, 2}};
  for (const auto& tri : order) {
    ModelTriangleData triangle;
    for (int k = 0; k < 3; ++k) {
      triangle.corners[k].vertex = tri[k];
      frame.normals.insert(frame.normals.end(), {0.0f, 0.0f, 1.0f});
    }
    model.triangles.push_back(triangle);
  }
  // push_back copies the frame, so its normals must be complete by now.
  animation.frames.push_back(frame);
  model.animations.push_back(animation);
  return model;
}

// Adds to WorldFolder a GL window and a small set of pieces that the tests name in their area
// texts: a square at height 0, one at 0.5, and three plain textures whose colour tells which piece
// was drawn. Only red.bmp is written without the alpha companion, which lets a test choose whether
// a grass or transparent piece can load.
class TerrainGl : public WorldFolder {
 protected:
  void SetUp() override {
    WorldFolder::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so it has to be checked
    // here before files are written into the folder.
    if (HasFatalFailure()) return;
    REQUIRE_GL_WINDOW();
    ASSERT_TRUE(WriteModelFile("models/terrain/square.dnm", Square(0.0f)));
    ASSERT_TRUE(WriteModelFile("models/terrain/square_half.dnm", Square(0.5f)));
    const struct {
      const char* name;
      uint8_t r, g, b;
      bool alpha;
    } textures[] = {{"red.bmp", 255, 0, 0, false}, {"green.bmp", 0, 255, 0, true}, {"blue.bmp", 0, 0, 255, true}};
    for (const auto& t : textures)
      ASSERT_TRUE(WriteTexture(std::string("textures/terrain/") + t.name, MakeImage(8, 8, t.r, t.g, t.b, 255), t.alpha));
    // Kept because the drawing tests change this global setting, and TearDown puts it back.
    savedHighDetails_ = settings.highdetails;
  }
  void TearDown() override {
    settings.highdetails = savedHighDetails_;
    WorldFolder::TearDown();
  }

  // Looking straight down on the stage: column c spans screen x c..c+1 of
  // `columns`, row r spans y -r-1..-r of one row; depth is 0.5 - height / 100.
  static void TopDownView(int columns) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, columns, -1, 0, -50, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The quarter turn takes (x, y, z) to (x, -z, y): stage rows run down the screen and height
    // points at the viewer. With the range -50 to 50 a surface at height 10 gets depth 0.4, so
    // higher ground is nearer and wins the depth test.
    glRotatef(90, 1, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_TEXTURE_2D);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  static std::array<uint8_t, 4> CellPixel(int column, int columns) {
    // Samples the middle of the cell, away from its edges: column 2 of 6 is read at 2.5 / 6 of the
    // window's width, halfway up the single row.
    return ReadPixel(static_cast<int>((column + 0.5f) * TEST_WINDOW_SIZE / columns), TEST_WINDOW_SIZE / 2);
  }

  bool savedHighDetails_ = true;
};

// The window may have no alpha channel: only colour counts.
bool IsBlack(const std::array<uint8_t, 4>& pixel) { return pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0; }

TEST_F(TerrainGl, PieceModelsAndTexturesLoadWithTheirArea) {
  struct Case {
    const char* why;
    const char* area;
    bool loads;
  };
  // The companion matters only to grass and transparent pieces. In the last case the missing model
  // is named first and then replaced in the same slot, so the load succeeds only if the replaced
  // name is never opened.
  const Case cases[] = {
      {"solid piece", "model 0 square red.bmp heights 0", true},
      {"grass piece with its companion", "model 0 grass square green.bmp heights 0", true},
      {"grass piece without a companion", "model 0 grass square red.bmp heights 0", false},
      {"transparent piece without a companion", "model 3 transparent square red.bmp heights 0", false},
      {"solid piece ignores a companion", "model 5 square green.bmp heights 0", true},
      {"missing model", "model 0 nowhere red.bmp heights 0", false},
      {"missing texture", "model 0 square nowhere.bmp heights 0", false},
      {"second piece fails after the first loaded", "model 0 square red.bmp model 1 nowhere red.bmp heights 0",
       false},
      {"replaced piece loads once", "model 0 nowhere red.bmp model 0 square red.bmp heights 0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteArea("piece", c.area);
    EXPECT_EQ(LoadStage(WriteMap("field a piece width 1 length 1 fields a0"), &stage), c.loads);
    if (c.loads) {
      int models = 0;
      // The loaded piece may sit in slot 0 or slot 5, so the slots are scanned; the cases that
      // load end with exactly one piece in use.
      for (int slot = 0; slot < AREA_PIECES; ++slot) {
        if (!areas[0]->pieceModels[slot]) continue;
        ++models;
        EXPECT_NE(areas[0]->pieceTextures[slot], 0u);
      }
      EXPECT_EQ(models, 1);
    }
    FreeStage(&stage);
    // Checked after failed loads as well: the case whose second piece fails must not leave its
    // area behind.
    for (Area* area : areas) ASSERT_EQ(area, nullptr);
  }
}

TEST_F(TerrainGl, EachPassDrawsOnlyItsKindAndRestoresTheState) {
  WriteArea("solid", "model 0 square red.bmp heights 0");
  WriteArea("grass", "model 0 grass square green.bmp heights 0");
  WriteArea("clear", "model 0 transparent square blue.bmp heights 0");
  // One row of six cells with the three kinds at columns 0, 2 and 4. The letter '.' is never
  // defined, so the cells between have no area and keep the clear colour.
  ASSERT_TRUE(LoadStage(WriteMap("field s solid field g grass field t clear width 1 length 6 fields s0 .0 g0 .0 t0 .0"),
                        &stage));
  cameraX = 2.0f;
  cameraY = 0.0f;
  struct Case {
    bool highDetails;
    int kind;
    int drawnColumn;   // -1: nothing
  };
  // Without high details only the solid pass draws; the other two must leave the picture empty.
  const Case cases[] = {
      {true, PIECE_SOLID, 0},  {true, PIECE_TRANSPARENT, 4},  {true, PIECE_GRASS, 2},
      {false, PIECE_SOLID, 0}, {false, PIECE_TRANSPARENT, -1}, {false, PIECE_GRASS, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "highdetails " << c.highDetails << " kind " << c.kind);
    settings.highdetails = c.highDetails;
    // Clears colour and depth again, so that a pixel can only come from the pass under test.
    TopDownView(6);
    DrawTerrain(stage, c.kind);
    for (int column : {0, 2, 4}) {
      auto pixel = CellPixel(column, 6);
      // Checks both directions at once: the expected column must be coloured and the other two
      // black. A drawnColumn of -1 matches none, so all three must be black.
      EXPECT_EQ(IsBlack(pixel), column != c.drawnColumn) << "column " << column;
    }
    EXPECT_TRUE(IsBlack(CellPixel(1, 6)));   // no area, nothing drawn
    // Starts as GL_FALSE so that a query that writes nothing cannot pass for restored depth
    // writes.
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(TerrainGl, AnAreaIsLiftedByItsAnchorsBaseLevel) {
  // Base 3 and a first height of 0.5: the cell stands at 3.5, and a piece whose
  // surface lies at the area's 0.5 must be drawn there, lifted by 3.
  WriteArea("step", "model 0 square_half red.bmp heights 0.5");
  ASSERT_TRUE(LoadStage(WriteMap("field a step width 1 length 2 fields a3 .0"), &stage));
  ASSERT_FLOAT_EQ(stage->cells[0].height, 3.5f);
  cameraX = 1.0f;
  cameraY = 0.0f;
  TopDownView(2);
  DrawTerrain(stage, PIECE_SOLID);
  float depth = 0.0f;
  // A quarter of the way across is the middle of the first of two columns.
  glReadPixels(TEST_WINDOW_SIZE / 4, TEST_WINDOW_SIZE / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  // Expects 0.465. A piece left unlifted would give 0.495, and one lifted by the cell's full 3.5
  // would give 0.46; the tolerance of 0.001 tells both apart.
  EXPECT_NEAR(depth, 0.5f - 3.5f / 100.0f, 0.001f);
}

// The generated stages with every piece model and texture, drawn from the
// game's camera at the start and in the middle of each stage. Set
// DUNMARROW_WORLD_SHOTS to a folder to keep the pictures.
TEST_F(TerrainGl, GeneratedStagesLoadAndDrawFromTheGameCamera) {
  const char* bin = std::getenv("DUNMARROW_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  // The stage paths are relative to the build's data folder; the test goes back to its own folder
  // at the end, before TearDown.
  ASSERT_EQ(chdir(bin), 0);
  const char* shots = std::getenv("DUNMARROW_WORLD_SHOTS");
  settings.highdetails = true;
  for (int number = 1; number <= 4; ++number) {
    SCOPED_TRACE(testing::Message() << "stage " << number);
    std::string path = "maps/stage" + std::to_string(number) + ".dnmx";
    ASSERT_TRUE(LoadStage(path.c_str(), &stage));
    for (float along : {8.0f, 26.0f, stage->length * 0.5f}) {
      cameraX = along;
      cameraY = 12.0f;
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      gluPerspective(30.0, 4.0 / 3.0, 6.0, 27.0);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      gluLookAt(cameraX, 15.0, cameraY + 10.0, cameraX, 5.0, cameraY - 0.9, 0, 1, 0);
      // The day lights of a frame of play.
      const GLfloat positions[2][4] = {{-20, 100, -20, 0}, {0, 100, 100, 0}};
      const GLfloat light[4] = {0.5f, 0.5f, 0.5f, 1.0f};
      for (int i = 0; i < 2; ++i) {
        // GL transforms a light position by the modelview matrix of the moment, so this has to
        // follow gluLookAt for the lights to stay fixed to the world. The fourth component 0 makes
        // them directional.
        glLightfv(GL_LIGHT0 + i, GL_POSITION, positions[i]);
        glLightfv(GL_LIGHT0 + i, GL_AMBIENT, light);
        glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, light);
        glEnable(GL_LIGHT0 + i);
      }
      glEnable(GL_LIGHTING);
      glEnable(GL_TEXTURE_2D);
      glEnable(GL_DEPTH_TEST);
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      for (int kind : {PIECE_SOLID, PIECE_TRANSPARENT, PIECE_GRASS}) DrawTerrain(stage, kind);
      // The ground fills the view: almost no pixel stays at the clear colour.
      int black = 0;
      for (int y = 0; y < TEST_WINDOW_SIZE; y += 8) {
        for (int x = 0; x < TEST_WINDOW_SIZE; x += 8) {
          if (IsBlack(ReadPixel(x, y))) ++black;
        }
      }
      // Integer division makes the bound 102 black samples, about a tenth of a 32 x 32 grid, which
      // leaves room for dark texels.
      EXPECT_LT(black, 32 * 32 / 10) << "camera x " << along;
      if (shots) {
        std::string file = std::string(shots) + "/stage" + std::to_string(number) + "_" +
                           std::to_string(static_cast<int>(along)) + ".bmp";
        EXPECT_TRUE(SaveFramebuffer(file));
      }
    }
    // From above, window by window, the whole stage: every cell is under some piece.
    glDisable(GL_LIGHTING);
    // Used for its state, clearing and downward turn; its projection shows one row only, so it is
    // replaced below by one that spans the stage's full width.
    TopDownView(stage->length);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, stage->length, -stage->width, 0, -50, 50);
    glMatrixMode(GL_MODELVIEW);
    // DrawTerrain covers only a stretch around the camera, so the camera moves along in steps of
    // 20 columns and the pictures add up, with no clearing between them. A stage 60 long takes
    // three steps. A step wider than the stretch drawn would leave gaps that count as holes.
    for (int x = TERRAIN_COLUMNS_LEFT; x < stage->length + TERRAIN_COLUMNS_LEFT; x += 20) {
      cameraX = static_cast<float>(x);
      cameraY = static_cast<float>(TERRAIN_ROWS_BEHIND);
      for (int kind : {PIECE_SOLID, PIECE_TRANSPARENT, PIECE_GRASS}) DrawTerrain(stage, kind);
    }
    int holes = 0;
    for (int y = 0; y < TEST_WINDOW_SIZE; y += 4) {
      for (int x = 0; x < TEST_WINDOW_SIZE; x += 4) {
        if (IsBlack(ReadPixel(x, y))) ++holes;
      }
    }
    // Stricter than the view from the camera: here the stage exactly fills the window, so not one
    // sampled pixel may stay black.
    EXPECT_EQ(holes, 0) << "cells without ground";
    if (shots) {
      EXPECT_TRUE(SaveFramebuffer(std::string(shots) + "/stage" + std::to_string(number) + "_above.bmp"));
    }
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHT1);
    FreeStage(&stage);
  }
  ASSERT_EQ(chdir(folder_.c_str()), 0);
}

}  // namespace
