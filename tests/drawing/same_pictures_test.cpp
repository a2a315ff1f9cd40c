// Every scene of the drawing benchmark, the menu pages and a frame of each
// stage, drawn in the reference path and from arrays at two window sizes:
// the pictures must match pixel for pixel.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actor_draw.h"
#include "assets/model_draw.h"
#include "draw_scenes.h"
#include "tests/assets/gl_window.h"

namespace {

constexpr int WINDOW_WIDTH = 1280;   // the larger size; the smaller is a viewport in it
constexpr int WINDOW_HEIGHT = 1024;

using Picture = std::vector<uint8_t>;   // RGB, bottom row first

bool OpenWindow() { return OpenGlWindow(WINDOW_WIDTH, WINDOW_HEIGHT); }

Picture ReadPicture(int width, int height) {
  Picture rgb(static_cast<size_t>(width) * height * 3);
  glFinish();
  // After the swap Mesa under Xvfb keeps the frame in the back buffer.
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  return rgb;
}

void SavePicture(const Picture& rgb, int width, int height, const std::string& path) {
  SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
  if (!surface) return;
  for (int y = 0; y < height; ++y)
    std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch,
                &rgb[static_cast<size_t>(height - 1 - y) * width * 3], width * 3);
  SDL_SaveBMP(surface, path.c_str());
  SDL_FreeSurface(surface);
}

struct Drawn {
  Picture picture;
  int64_t actors = 0;
};

Drawn Draw(const DrawScene& scene, bool reference, int width, int height) {
  referenceDrawing = reference;
  Drawn drawn;
  if (!PrepareDrawScene(scene, width, height)) {
    ADD_FAILURE() << "cannot prepare " << DrawSceneName(scene);
    referenceDrawing = false;
    return drawn;
  }
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const int64_t before = actorsDrawn;
  DrawSceneFrame(scene);
  drawn.actors = actorsDrawn - before;
  drawn.picture = ReadPicture(width, height);
  EndDrawScene();
  referenceDrawing = false;
  return drawn;
}

// Pixels that differ and the largest difference of one channel.
struct Difference {
  int64_t pixels = 0;
  int largest = 0;
};

Difference Compare(const Picture& a, const Picture& b) {
  Difference d;
  for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
    int worst = 0;
    for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(a[i + k] - b[i + k]));
    if (worst > 0) ++d.pixels;
    d.largest = std::max(d.largest, worst);
  }
  return d;
}

// Lit pixels: a black picture would match its twin and prove nothing.
int64_t LitPixels(const Picture& picture) {
  int64_t lit = 0;
  for (size_t i = 0; i + 2 < picture.size(); i += 3) lit += picture[i] + picture[i + 1] + picture[i + 2] > 60 ? 1 : 0;
  return lit;
}

class SamePictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* bin = std::getenv("DUNMARROW_BIN_DIR");
    const char* display = std::getenv("DISPLAY");
    if (!bin || !display || !*display) return;
    ready_ = OpenWindow() && chdir(bin) == 0 && LoadDrawSceneAssets() && FindBusiestFrames();
  }
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!std::getenv("DUNMARROW_BIN_DIR") || !display || !*display) GTEST_SKIP() << "needs a display and the data folder";
    ASSERT_TRUE(ready_) << "window, data folder or bot play failed: " << SDL_GetError();
  }
  static bool ready_;
};
bool SamePictures::ready_ = false;

const DrawScene SCENES[] = {
    {SCENE_MENU, 0, true},          {SCENE_MENU, 1, true},          {SCENE_MENU, 2, true},
    {SCENE_MENU, 3, true},          {SCENE_MENU, 4, true},          {SCENE_MENU, 5, true},
    {SCENE_MENU, 0, false},         {SCENE_STAGE_START, 1, true},   {SCENE_STAGE_START, 1, false},
    {SCENE_BUSIEST, 1, true},       {SCENE_BUSIEST, 2, true},       {SCENE_BUSIEST, 3, true},
    {SCENE_BUSIEST, 4, true},       {SCENE_BUSIEST, 4, false},      {SCENE_CONVERGING, 1, true},
    {SCENE_CONVERGING, 2, true},    {SCENE_CONVERGING, 3, true},    {SCENE_CONVERGING, 4, true},
    {SCENE_FULL_ROSTER, 1, true},
};

TEST_F(SamePictures, EveryScenePixelForPixelAtBothSizes) {
  const int sizes[2][2] = {{640, 480}, {WINDOW_WIDTH, WINDOW_HEIGHT}};
  for (const auto& size : sizes) {
    for (const DrawScene& scene : SCENES) {
      const std::string name = std::string(DrawSceneName(scene)) + "_" + std::to_string(size[0]);
      const Drawn reference = Draw(scene, true, size[0], size[1]);
      const Drawn arrays = Draw(scene, false, size[0], size[1]);
      ASSERT_EQ(reference.picture.size(), arrays.picture.size()) << name;
      EXPECT_GT(LitPixels(reference.picture), static_cast<int64_t>(size[0]) * size[1] / 4) << name << " is dark";
      const Difference d = Compare(reference.picture, arrays.picture);
      EXPECT_EQ(d.pixels, 0) << name << ": largest difference " << d.largest;
      if (d.pixels != 0) {
        SavePicture(reference.picture, size[0], size[1], std::string(DRAWING_PICTURE_DIR) + "/" + name + "_reference.bmp");
        SavePicture(arrays.picture, size[0], size[1], std::string(DRAWING_PICTURE_DIR) + "/" + name + "_arrays.bmp");
      }
    }
  }
}

// The same pictures must come from less work: actors wholly outside the view
// are not sent at all, while every actor in sight still is.
TEST_F(SamePictures, ActorsOutsideTheViewAreNotSent) {
  struct Case {
    DrawScene scene;
    bool fewer;   // true: some actors lie outside the view; false: all are in it
  } cases[] = {
      {{SCENE_STAGE_START, 1, true}, true},
      {{SCENE_CONVERGING, 3, true}, false},
  };
  for (const Case& c : cases) {
    const int64_t reference = Draw(c.scene, true, 640, 480).actors;
    const int64_t arrays = Draw(c.scene, false, 640, 480).actors;
    EXPECT_GT(arrays, 0) << DrawSceneName(c.scene);
    if (c.fewer) {
      EXPECT_LT(arrays, reference) << DrawSceneName(c.scene);
    } else {
      EXPECT_EQ(arrays, reference) << DrawSceneName(c.scene);
    }
  }
}

}  // namespace
