// The one way a test process opens a real SDL 1.2 OpenGL window, and helpers
// to read it back. Every GL test goes through OpenGlWindow: the window is
// opened once per process and never closed, and every module its GL driver
// loaded is pinned in memory until the process ends. LeakSanitizer reports
// at exit; a driver unloaded before that would leave allocations it can
// neither name nor suppress, and a test's result would depend on when the
// window went.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

constexpr int TEST_WINDOW_SIZE = 256;   // pixels, square: the size OpenTestWindow asks for

// Opens the window of width x height on first use, with SDL's subsystems in
// extraSubsystems (SDL_INIT_AUDIO, ...) started as well; waits up to five
// seconds for an X server that is still starting. False, with the reason on
// stderr, when SDL cannot give the window, or when this process already has
// one of another size (a second size would need a second context).
bool OpenGlWindow(int width, int height, uint32_t extraSubsystems = 0);
// The 256 x 256 window of the drawing tests.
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
