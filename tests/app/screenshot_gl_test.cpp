// F12 pictures against the window's own pixels: the gamma scale start-up sets
// for texture uploads must not be applied a second time on the way out, it
// must still be set afterwards, and the picture is as large as the window
// whatever the settings say.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/screenshot.h"
#include "settings/settings.h"
#include "tests/assets/gl_window.h"

namespace fs = std::filesystem;

namespace {

void FillRect(int x, int y, int w, int h, float r, float g, float b) {
  glColor3f(r, g, b);
  glBegin(GL_QUADS);
  glVertex2i(x, y);
  glVertex2i(x + w, y);
  glVertex2i(x + w, y + h);
  glVertex2i(x, y + h);
  glEnd();
}

// Four colours of middling and full strength, so a scale of 1.5 would clip
// and one of 0.5 would halve.
void DrawPattern() {
  const int half = TEST_WINDOW_SIZE / 2;
  FillRect(0, 0, half, half, 0.8f, 0.4f, 0.2f);
  FillRect(half, 0, half, half, 0.1f, 0.3f, 0.5f);
  FillRect(0, half, half, half, 1.0f, 1.0f, 1.0f);
  FillRect(half, half, half, half, 0.6f, 0.0f, 0.9f);
}

// The window's pixels, read at scale 1, rows top first, red green blue.
std::vector<unsigned char> WindowPixels() {
  std::vector<unsigned char> rgb(TEST_WINDOW_SIZE * TEST_WINDOW_SIZE * 3);
  glFinish();
  for (GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE}) glPixelTransferf(scale, 1.0f);
  glReadPixels(0, 0, TEST_WINDOW_SIZE, TEST_WINDOW_SIZE, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  std::vector<unsigned char> flipped(rgb.size());
  const size_t row = TEST_WINDOW_SIZE * 3;
  for (int y = 0; y < TEST_WINDOW_SIZE; ++y)
    std::copy(rgb.begin() + (TEST_WINDOW_SIZE - 1 - y) * row, rgb.begin() + (TEST_WINDOW_SIZE - y) * row,
              flipped.begin() + y * row);
  return flipped;
}

class Screenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY";
    ASSERT_TRUE(OpenTestWindow());
    ResetTestState();
    char pattern[] = "/tmp/dm_shots_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    previousFolder = previous;
    ASSERT_EQ(chdir(folder.c_str()), 0);
    ChooseScreenshotFolder(false);   // the current folder, which is writable
    screenshotCounter = 0;
  }
  void TearDown() override {
    if (!previousFolder.empty()) {
      EXPECT_EQ(chdir(previousFolder.c_str()), 0);
    }
    if (!folder.empty()) fs::remove_all(folder);
    settings = Settings{};
  }
  std::string folder, previousFolder;
};

TEST_F(Screenshot, PictureHoldsTheWindowsPixelsAtEveryGamma) {
  struct { int gammaPercent, screenx, screeny; } cases[] = {
      {50, 640, 480},
      {100, 0, 0},     // the desktop's size: F12 used to write a 0 x 0 picture
      {150, 320, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "gamma " << c.gammaPercent << ", screen " << c.screenx << "x" << c.screeny);
    settings.screenx = c.screenx;
    settings.screeny = c.screeny;
    const float gamma = c.gammaPercent / 100.0f;
    glClear(GL_COLOR_BUFFER_BIT);
    DrawPattern();
    const std::vector<unsigned char> shown = WindowPixels();
    // As start-up leaves it for the whole run.
    for (GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE}) glPixelTransferf(scale, gamma);

    const int number = screenshotCounter;
    TakeScreenshot();
    for (GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE}) {
      GLfloat kept = 0.0f;
      glGetFloatv(scale, &kept);
      EXPECT_FLOAT_EQ(kept, gamma) << "the scale is restored";
    }
    char name[32];
    std::snprintf(name, sizeof name, "screenshot%04d.bmp", number);
    SDL_Surface* picture = SDL_LoadBMP(name);
    ASSERT_NE(picture, nullptr) << SDL_GetError();
    ASSERT_EQ(picture->w, TEST_WINDOW_SIZE);
    ASSERT_EQ(picture->h, TEST_WINDOW_SIZE);
    ASSERT_EQ(picture->format->BytesPerPixel, 3);
    int differing = 0;
    double shownSum = 0, pictureSum = 0;
    for (int y = 0; y < TEST_WINDOW_SIZE; ++y) {
      const unsigned char* bgr = static_cast<unsigned char*>(picture->pixels) + y * picture->pitch;
      const unsigned char* rgb = shown.data() + y * TEST_WINDOW_SIZE * 3;
      for (int x = 0; x < TEST_WINDOW_SIZE; ++x) {
        differing += bgr[3 * x + 2] != rgb[3 * x] || bgr[3 * x + 1] != rgb[3 * x + 1] || bgr[3 * x] != rgb[3 * x + 2];
        shownSum += rgb[3 * x] + rgb[3 * x + 1] + rgb[3 * x + 2];
        pictureSum += bgr[3 * x] + bgr[3 * x + 1] + bgr[3 * x + 2];
      }
    }
    EXPECT_EQ(differing, 0) << "mean " << pictureSum / (TEST_WINDOW_SIZE * TEST_WINDOW_SIZE * 3) << " against "
                            << shownSum / (TEST_WINDOW_SIZE * TEST_WINDOW_SIZE * 3) << " in the window";
    SDL_FreeSurface(picture);
  }
}

}  // namespace
