// The 4:3 picture on windows of other shapes, in a real GL window of the size
// DM_SCREEN_SIZE gives ("1280x720"; one size a process, since the window
// stays open until exit): black bars beside or above and below the picture,
// round things still round, and at 4:3 sizes the very frame of a full-window
// viewport. The title scene and a line of text are drawn as the game draws them.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/frame_timer.h"
#include "app/shared_assets.h"
#include "assets/font.h"
#include "assets/texture.h"
#include "flow/game_state.h"
#include "flow/menu.h"
#include "scene/camera.h"
#include "tests/assets/gl_window.h"
#include "scene/screen_area.h"
#include "settings/settings.h"
#include "settings/texts.h"

namespace {

int width = 640, height = 480;

bool OpenWindow() {
  const char* size = std::getenv("DM_SCREEN_SIZE");
  if (size && std::sscanf(size, "%dx%d", &width, &height) != 2) return false;
  return OpenGlWindow(width, height);
}

struct Picture {
  std::vector<uint8_t> rgb;   // bottom row first
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  bool Black(int x, int y) const {
    const uint8_t* p = At(x, y);
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
  }
};

Picture ReadWindow() {
  Picture picture;
  picture.rgb.resize(static_cast<size_t>(width) * height * 3);
  glFinish();
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, picture.rgb.data());
  return picture;
}

bool SavePicture(const Picture& picture, const std::string& path) {
  SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
  if (!surface) return false;
  for (int y = 0; y < height; ++y) {
    std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch,
                &picture.rgb[static_cast<size_t>(height - 1 - y) * width * 3], static_cast<size_t>(width) * 3);
  }
  const bool saved = SDL_SaveBMP(surface, path.c_str()) == 0;
  SDL_FreeSurface(surface);
  return saved;
}

// Lit pixels' bounding box, in window pixels.
struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  int Width() const { return x1 - x0 + 1; }
  int Height() const { return y1 - y0 + 1; }
};

Box LitBox(const Picture& picture) {
  Box box;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = picture.At(x, y);
      if (p[0] + p[1] + p[2] < 200) continue;
      box.x0 = std::min(box.x0, x);
      box.x1 = std::max(box.x1, x);
      box.y0 = std::min(box.y0, y);
      box.y1 = std::max(box.y1, y);
    }
  }
  return box;
}

class ScreenShape : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("DUNMARROW_BIN_DIR");
    const char* display = std::getenv("DISPLAY");
    if (!bin || !display || !*display) GTEST_SKIP() << "needs a display and the data folder";
    ASSERT_TRUE(OpenWindow()) << SDL_GetError();
    ASSERT_EQ(chdir(bin), 0);
    // What start-up sets for the whole run.
    SetRunGlState();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    SetScreenViewport(width, height);
    if (!fontListBase) BuildFont();
    ASSERT_TRUE(LoadTexts("texts/English.lng"));
    if (!textureIds[FONT_TEXTURE_INDEX]) {
      ASSERT_TRUE(LoadTexture("texts/English_font.bmp", &textureIds[FONT_TEXTURE_INDEX], true));
    }
    settings = Settings();
    fadeLevel = 1.0f;
    frameDelta = 0.0f;   // the same scene clock in every frame
    showFps = false;
  }
  void TearDown() override { FreeMenuScene(); }

  // One title frame as DrawMenuFrame draws it, over a window first filled
  // with white so that bars left uncleared show.
  Picture DrawTitleFrame() {
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    menuScene->waterTime = 3.0f;
    menuScene->swayAngle = 1.0f;
    DrawMenuScene();
    DrawMenuPage(MENU_PAGE_MAIN, 1.0f);
    Picture picture = ReadWindow();
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    SDL_GL_SwapBuffers();
    return picture;
  }

  // A line of round letters in the overlay's 640 x 480 units, drawn large
  // so that a pixel of rounding is a small part of its size.
  Picture DrawLetters() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 640, 0, 480, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(100, 150, 0);
    glScalef(6, 6, 1);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    DrawText(0, 0, "OOO", 1, 1, 1, 1);
    glDisable(GL_BLEND);
    Picture picture = ReadWindow();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    SDL_GL_SwapBuffers();
    return picture;
  }
};

std::string ShotPath(const char* what) {
  return std::string(SCREEN_SHOT_DIR) + "/" + what + "_" + std::to_string(width) + "x" + std::to_string(height) + ".bmp";
}

// The bars of the common window shapes; other sizes check the computed area
// only. An odd spare pixel goes to the right-hand (or top) bar: the picture
// starts at half the spare width rounded down.
struct ExpectedBars {
  int w, h, left, right, bottom, top;
};
constexpr ExpectedBars EXPECTED_BARS[] = {
    {640, 480, 0, 0, 0, 0},        {800, 600, 0, 0, 0, 0},          {1280, 720, 160, 160, 0, 0},
    {1281, 720, 160, 161, 0, 0},   {1920, 1080, 240, 240, 0, 0},    {1280, 1024, 0, 0, 32, 32},
};

TEST_F(ScreenShape, BarsAreBlackAndThePictureFillsTheRest) {
  LoadMenuScene();
  const ScreenArea area = FourByThreeArea(width, height);
  for (const ExpectedBars& expected : EXPECTED_BARS) {
    if (expected.w != width || expected.h != height) continue;
    EXPECT_EQ(area.x, expected.left);
    EXPECT_EQ(width - area.x - area.width, expected.right);
    EXPECT_EQ(area.y, expected.bottom);
    EXPECT_EQ(height - area.y - area.height, expected.top);
  }
  // Twice: both buffers of the swap chain get their bars cleared.
  for (int frame = 0; frame < 2; ++frame) {
    const Picture picture = DrawTitleFrame();
    EXPECT_TRUE(SavePicture(picture, ShotPath("title")));
    int litBar = 0, blackInside = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool inside = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
        if (!inside && !picture.Black(x, y)) ++litBar;
        if (inside && picture.Black(x, y)) ++blackInside;
      }
    }
    EXPECT_EQ(litBar, 0) << "frame " << frame;
    // The title scene covers its whole view: no white left over and next to no black.
    EXPECT_LT(blackInside, area.width * area.height / 100) << "frame " << frame;
    // Its edge columns and rows are picture, so the area starts and ends where the bars do.
    int litEdge = 0;
    for (int y = area.y; y < area.y + area.height / 2; ++y) {
      litEdge += !picture.Black(area.x, y) && !picture.Black(area.x + area.width - 1, y);
    }
    EXPECT_GT(litEdge, area.height / 2 * 9 / 10) << "frame " << frame;
  }
}

TEST_F(ScreenShape, AtFourByThreeTheFrameIsTheFullWindowFrame) {
  if (width * 3 != height * 4) GTEST_SKIP() << "not a 4:3 window";
  LoadMenuScene();
  const Picture now = DrawTitleFrame();
  // What the game drew before the 4:3 area: a viewport of the whole window.
  glViewport(0, 0, width, height);
  const Picture fullWindow = DrawTitleFrame();
  SetScreenViewport(width, height);
  EXPECT_TRUE(now.rgb == fullWindow.rgb);
}

TEST_F(ScreenShape, RoundLettersKeepTheirProportions) {
  const Picture picture = DrawLetters();
  EXPECT_TRUE(SavePicture(picture, ShotPath("letters")));
  const Box box = LitBox(picture);
  ASSERT_GT(box.Width(), 0);
  // The same letters in a 640 x 480 viewport: the picture of a 640 x 480 window.
  glViewport(0, 0, 640, 480);
  const Picture small = DrawLetters();
  SetScreenViewport(width, height);
  const Box smallBox = LitBox(small);
  ASSERT_GT(smallBox.Width(), 0);
  const double ratio = static_cast<double>(box.Width()) / box.Height();
  const double smallRatio = static_cast<double>(smallBox.Width()) / smallBox.Height();
  // Stretched to 16:9 the ratio would grow by a third.
  EXPECT_NEAR(ratio / smallRatio, 1.0, 0.03) << box.Width() << "x" << box.Height() << " against "
                                             << smallBox.Width() << "x" << smallBox.Height();
  // Scaled with the area's height, and centred in it.
  const double scale = FourByThreeArea(width, height).height / 480.0;
  EXPECT_NEAR(box.Height(), smallBox.Height() * scale, 2 + 0.02 * box.Height());
  const ScreenArea area = FourByThreeArea(width, height);
  EXPECT_NEAR(box.x0, area.x + smallBox.x0 * scale, 2 + scale);
}

}  // namespace
