// Every stage loaded with its real piece models and textures in a GL window,
// and frames of play drawn at its start, middle and end: the pieces load, the
// frames draw without a GL error, show a scene rather than a flat colour, and
// the night stages are darker than the day stages. The frames are saved as
// stage<N>_<where>.bmp in this test's build folder for a look.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/assets/gl_window.h"
#include "actors/actor.h"
#include "actors/behaviour.h"
#include "app/controls.h"
#include "app/frame_timer.h"
#include "app/shared_assets.h"
#include "assets/font.h"
#include "assets/texture.h"
#include "flow/game_state.h"
#include "scene/camera.h"
#include "scene/frame.h"
#include "settings/settings.h"
#include "settings/texts.h"
#include "sim/game_record.h"
#include "world/area.h"
#include "world/stage.h"

namespace {

constexpr int SHOT_WIDTH = 640, SHOT_HEIGHT = 480;

// What start-up makes before the first frame of play; once per process.
bool OpenGame() {
  static bool opened = false;
  if (opened) return true;
  const char* bin = std::getenv("DUNMARROW_BIN_DIR");
  if (!bin || chdir(bin) != 0) return false;
  if (!OpenGlWindow(SHOT_WIDTH, SHOT_HEIGHT)) return false;
  glClearColor(0, 0, 0, 0);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_NORMALIZE);
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  glViewport(0, 0, SHOT_WIDTH, SHOT_HEIGHT);
  if (!LoadTexts("texts/English.lng")) return false;
  LoadActorModels();
  ImposeFrameDurations();
  LoadSharedTextures();
  if (!LoadTexture("texts/English_font.bmp", &textureIds[FONT_TEXTURE_INDEX], true)) return false;
  BuildFont();
  InitHeroes();
  opened = true;
  return true;
}

// The play projection and the two world lights, as a new game sets them.
void SetPlayView() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(30.0, 4.0 / 3.0, 6.0, 27.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLfloat position0[] = {-20.0f, 100.0f, -20.0f, 0.0f};
  const GLfloat position1[] = {0.0f, 100.0f, 100.0f, 0.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, position0);
  glLightfv(GL_LIGHT1, GL_POSITION, position1);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHT1);
}

struct Shot {
  double meanLuma = 0.0;   // 0..255
  double spread = 0.0;     // standard deviation of the luma
};

// Reads the frame just presented and writes it as a BMP. The swap copies the
// back buffer out and leaves it as it was, where the software renderer keeps it.
Shot SaveFrame(const std::string& path) {
  std::vector<uint8_t> pixels(SHOT_WIDTH * SHOT_HEIGHT * 3);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, SHOT_WIDTH, SHOT_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, SHOT_WIDTH, SHOT_HEIGHT, 24, 0x0000FF, 0x00FF00,
                                              0xFF0000, 0);
  Shot shot;
  double sum = 0.0, squares = 0.0;
  for (int y = 0; y < SHOT_HEIGHT; ++y) {
    const uint8_t* from = &pixels[(SHOT_HEIGHT - 1 - y) * SHOT_WIDTH * 3];   // GL rows run bottom up
    uint8_t* to = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
    for (int x = 0; x < SHOT_WIDTH * 3; ++x) to[x] = from[x];
    for (int x = 0; x < SHOT_WIDTH; ++x) {
      const double luma = 0.3 * from[3 * x] + 0.59 * from[3 * x + 1] + 0.11 * from[3 * x + 2];
      sum += luma;
      squares += luma * luma;
    }
  }
  SDL_SaveBMP(surface, path.c_str());
  SDL_FreeSurface(surface);
  const double n = static_cast<double>(SHOT_WIDTH) * SHOT_HEIGHT;
  shot.meanLuma = sum / n;
  shot.spread = std::sqrt(std::max(0.0, squares / n - shot.meanLuma * shot.meanLuma));
  return shot;
}

class StageGl : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DUNMARROW_BIN_DIR") || !HaveDisplay()) GTEST_SKIP() << "needs a display and the data folder";
    ASSERT_TRUE(OpenGame()) << SDL_GetError();
    settings = Settings();
    settings.highdetails = true;
    settings.numplayers = 2;
    game.flow.players = 2;
    difficulty = 1;
    frameDelta = 0.02f;
    ResetHeroesForGame(difficulty);
    paused = false;
    drawFrames = true;
  }
  void TearDown() override { FreeStage(&stage); }

  static void LoadNumber(int number) {
    const std::string path = "maps/stage" + std::to_string(number) + ".dnmx";
    ASSERT_TRUE(LoadStage(path.c_str(), &stage)) << path;
    stageNumber = number;
    gameState = GAME_PLAY;
    gameStateTime = 4.0f;
    actors[0].active = actors[1].active = true;
  }
};

TEST_F(StageGl, EveryStageLoadsWithAllItsPieceModelsAndTextures) {
  for (int number = 1; number <= 4; ++number) {
    SCOPED_TRACE(testing::Message() << "stage " << number);
    ASSERT_NO_FATAL_FAILURE(LoadNumber(number));
    int pieces = 0, blended = 0;
    for (const Area* area : areas) {
      if (area == nullptr) continue;
      for (int slot = 0; slot < AREA_PIECES; ++slot) {
        if (area->pieceModels[slot] == nullptr) continue;
        ++pieces;
        EXPECT_GT(area->pieceModels[slot]->triangleCount, 0);
        EXPECT_NE(area->pieceTextures[slot], 0u);
        blended += area->pieceKinds[slot] != PIECE_SOLID ? 1 : 0;
      }
    }
    EXPECT_GE(pieces, 8);
    EXPECT_GE(blended, 2) << "water, leaves or grass drawn blended";
    FreeStage(&stage);
  }
}

TEST_F(StageGl, FramesAtTheStartMiddleAndEndShowTheStageByDayAndByNight) {
  while (glGetError() != GL_NO_ERROR) {
  }
  double dayLuma = 0.0, nightLuma = 0.0;
  for (int number = 1; number <= 4; ++number) {
    const char* places[4] = {"start", "middle", "end", "landmark"};
    // Where each stage shows its landmark: the farm, the bridge, the chapel, the gate.
    const float landmarks[4] = {14.5f, 31.5f, 58.5f, 28.5f};
    for (int place = 0; place < 4; ++place) {
      SCOPED_TRACE(testing::Message() << "stage " << number << " " << places[place]);
      ASSERT_NO_FATAL_FAILURE(LoadNumber(number));
      SetPlayView();
      if (number > 2) {
        glEnable(GL_LIGHT2);
        glEnable(GL_LIGHT3);
      } else {
        glDisable(GL_LIGHT2);
        glDisable(GL_LIGHT3);
      }
      SetFadeLevel(1.0f);
      const float length = static_cast<float>(stage->length);
      const float x = place == 0   ? 8.5f
                      : place == 1 ? std::floor(length / 2) + 0.5f
                      : place == 2 ? length - 7.5f
                                   : landmarks[number - 1];
      actors[0].x = x - 1.0f;
      actors[0].y = 12.5f;
      actors[1].x = x - 1.5f;
      actors[1].y = 15.5f;
      // Those left behind would hold the camera back.
      for (int slot = FIRST_ENEMY_SLOT; slot < ACTOR_COUNT; ++slot)
        if (actors[slot].x < x - 3.0f) actors[slot].active = false;
      cameraX = std::min(4.0f * std::floor(actors[0].x / 4.0f) + 4.0f, length - 8.0f);
      scrollLimit = length;
      for (int frame = 0; frame < 25; ++frame) {   // half a second: the enemies near the heroes stir
        UpdateActors();
        DrawStageFrame();
      }
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      const Shot shot = SaveFrame(std::string(STAGES_SHOT_DIR) + "/stage" + std::to_string(number) + "_" +
                                  places[place] + ".bmp");
      EXPECT_GT(shot.spread, 12.0) << "a scene, not a flat screen";
      (number <= 2 ? dayLuma : nightLuma) += shot.meanLuma;
      FreeStage(&stage);
    }
  }
  EXPECT_GT(dayLuma, nightLuma * 1.3) << "the night stages are darker";
}

}  // namespace
