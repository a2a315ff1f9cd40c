#include "gl_window.h"

#include <GL/gl.h>
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

namespace {

// Takes one more reference with RTLD_NODELETE on every module loaded so far,
// so that nothing the GL driver brought in is unloaded before exit, whatever
// a test does with SDL afterwards.
int PinModule(struct dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name && info->dlpi_name[0] != '\0') dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}

}  // namespace

bool OpenGlWindow(int width, int height, uint32_t extraSubsystems) {
  static int openWidth = 0, openHeight = 0;
  if (openWidth == 0) {
    // The X server of the test run may still be starting.
    int status = -1;
    for (int attempt = 0; attempt < 50 && status != 0; ++attempt) {
      status = SDL_Init(SDL_INIT_VIDEO);
      if (status != 0) SDL_Delay(100);
    }
    if (status != 0) {
      std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
      return false;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    if (!SDL_SetVideoMode(width, height, 0, SDL_OPENGL)) {
      std::fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
      return false;
    }
    glFinish();   // the driver is fully loaded once it has drawn
    dl_iterate_phdr(PinModule, nullptr);
    openWidth = width;
    openHeight = height;
  } else if (width != openWidth || height != openHeight) {
    std::fprintf(stderr, "OpenGlWindow: this process already has a %dx%d window, not %dx%d\n", openWidth, openHeight,
                 width, height);
    return false;
  }
  const uint32_t missing = extraSubsystems & ~SDL_WasInit(SDL_INIT_EVERYTHING);
  if (missing != 0 && SDL_InitSubSystem(missing) != 0) {
    std::fprintf(stderr, "SDL_InitSubSystem: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

bool OpenTestWindow() { return OpenGlWindow(TEST_WINDOW_SIZE, TEST_WINDOW_SIZE); }

void ResetTestState() {
  // What start-up sets once for the whole run.
  glClearColor(0, 0, 0, 0);
  glShadeModel(GL_SMOOTH);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_NORMALIZE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glViewport(0, 0, TEST_WINDOW_SIZE, TEST_WINDOW_SIZE);
  glPixelTransferf(GL_RED_SCALE, 1.0f);
  glPixelTransferf(GL_GREEN_SCALE, 1.0f);
  glPixelTransferf(GL_BLUE_SCALE, 1.0f);
  // Plain, unlit, untextured drawing unless a test asks for more.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glBindTexture(GL_TEXTURE_2D, 0);
  glColor4f(1, 1, 1, 1);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, TEST_WINDOW_SIZE, 0, TEST_WINDOW_SIZE, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

std::array<uint8_t, 4> ReadPixel(int x, int y) {
  std::array<uint8_t, 4> pixel{};
  glFinish();
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  return pixel;
}

bool SaveFramebuffer(const std::string& path) {
  std::vector<uint8_t> rgb(TEST_WINDOW_SIZE * TEST_WINDOW_SIZE * 3);
  glFinish();
  glReadPixels(0, 0, TEST_WINDOW_SIZE, TEST_WINDOW_SIZE, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, TEST_WINDOW_SIZE, TEST_WINDOW_SIZE, 24, 0x0000FF,
                                              0x00FF00, 0xFF0000, 0);
  if (!surface) return false;
  for (int y = 0; y < TEST_WINDOW_SIZE; ++y)   // GL rows run bottom-up
    std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch,
                &rgb[static_cast<size_t>(TEST_WINDOW_SIZE - 1 - y) * TEST_WINDOW_SIZE * 3], TEST_WINDOW_SIZE * 3);
  const bool saved = SDL_SaveBMP(surface, path.c_str()) == 0;
  SDL_FreeSurface(surface);
  return saved;
}
