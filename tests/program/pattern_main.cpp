// Dunmarrow-testframe: the game's start-up and event dispatch with a frame
// that draws a known picture instead of the game, so that screenshots can be
// checked pixel by pixel. After its first frames it writes the file
// "pattern-shown" into its folder, which tells the test that the picture is up.
#include <GL/gl.h>
#include <SDL.h>
#include <cstdio>

#include "app/controls.h"
#include "app/main_loop.h"
#include "app/screenshot.h"
#include "app/startup.h"

// Top left red, top right green, bottom half blue.
static void DrawPattern(int width, int height) {
  struct Block {
    int x, y, w, h;   // pixels, origin bottom left
    float r, g, b;
  };
  const Block blocks[] = {
      {0, height / 2, width / 2, height - height / 2, 1, 0, 0},
      {width / 2, height / 2, width - width / 2, height - height / 2, 0, 1, 0},
      {0, 0, width, height / 2, 0, 0, 1},
  };
  glEnable(GL_SCISSOR_TEST);
  for (const Block& block : blocks) {
    glScissor(block.x, block.y, block.w, block.h);
    glClearColor(block.r, block.g, block.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
}

int main(int argc, char** argv) {
  StartUp(argc, argv);
  int frames = 0;
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) DispatchEvent(event);
    MeasureFrame();
    DrawPattern(videoSurface->w, videoSurface->h);
    SwapFrameBuffers();
    PromoteControls();
    if (++frames == 3) {
      std::FILE* flag = std::fopen("pattern-shown", "w");
      if (flag) std::fclose(flag);
    }
  }
}
