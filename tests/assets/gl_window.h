// One real SDL 1.2 OpenGL window per test process, and helpers to read it back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

constexpr int TEST_WINDOW_SIZE = 256;   // pixels, square

// Opens the window on first use; false when SDL cannot set the video mode.
bool OpenTestWindow();
bool HaveDisplay();
// The game's fixed GL state, then a 256 x 256 orthographic space of one unit
// per pixel (depth -10..10), lighting and texturing off, a black screen.
void ResetTestState();
std::array<uint8_t, 4> ReadPixel(int x, int y);   // x, y from the bottom left
// Writes the framebuffer as a BMP (SDL_SaveBMP); true when written.
bool SaveFramebuffer(const std::string& path);

// Skips only when there is no display at all; a display that cannot give a
// GL window is a failure.
#define REQUIRE_GL_WINDOW()                              \
  do {                                                   \
    if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY";    \
    ASSERT_TRUE(OpenTestWindow());                       \
    ResetTestState();                                    \
  } while (0)
