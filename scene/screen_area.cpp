/*
 * Fits a 4:3 picture into a window of whatever shape and blackens what is left over.
 * SetScreenViewport stores the window size that ClearScreenBars works from, so it has to run first
 * and again when the size changes; until then the size is 0 by 0 and no bar is cleared.
 */
#include "scene/screen_area.h"

#include <GL/gl.h>

namespace {
int screenWidth = 0, screenHeight = 0;
}

ScreenArea FourByThreeArea(int windowWidth, int windowHeight) {
  if (windowWidth <= 0 || windowHeight <= 0) return {0, 0, 0, 0};
  // 64-bit products: no overflow whatever the window.
  const long long wide = static_cast<long long>(windowWidth) * 3;
  const long long tall = static_cast<long long>(windowHeight) * 4;
  // A 1920 x 1080 window compares 5760 with 4320, so the area is 1440 wide and starts at x = 240.
  if (wide > tall) {
    const int width = static_cast<int>(tall / 3);
    return {(windowWidth - width) / 2, 0, width, windowHeight};
  }
  const int height = static_cast<int>(wide / 4);
  return {0, (windowHeight - height) / 2, windowWidth, height};
}

void SetScreenViewport(int windowWidth, int windowHeight) {
  screenWidth = windowWidth;
  screenHeight = windowHeight;
  const ScreenArea area = FourByThreeArea(windowWidth, windowHeight);
  glViewport(area.x, area.y, area.width, area.height);
}

void ClearScreenBars() {
  const ScreenArea area = FourByThreeArea(screenWidth, screenHeight);
  if (area.width == screenWidth && area.height == screenHeight) return;
  // The clear colour is black for the whole run; the scissor bounds the clear to each bar.
  struct Bar {
    int x, y, w, h;
  };
  // Left, right, bottom, top. Halving rounds down, so an odd spare pixel goes to the right or top
  // bar.
  const Bar bars[] = {
      {0, 0, area.x, screenHeight},
      {area.x + area.width, 0, screenWidth - area.x - area.width, screenHeight},
      {0, 0, screenWidth, area.y},
      {0, area.y + area.height, screenWidth, screenHeight - area.y - area.height},
  };
  glEnable(GL_SCISSOR_TEST);
  for (const Bar& bar : bars) {
    if (bar.w <= 0 || bar.h <= 0) continue;
    glScissor(bar.x, bar.y, bar.w, bar.h);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
}
