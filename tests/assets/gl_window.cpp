#include "gl_window.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

bool OpenTestWindow() {
  static bool opened = false;
  if (opened) return true;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  if (!SDL_SetVideoMode(TEST_WINDOW_SIZE, TEST_WINDOW_SIZE, 0, SDL_OPENGL)) {
    std::fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
    return false;
  }
  // Left open until the process ends: closing it unloads the GL driver, and
  // the driver's own leaks would then show without a module to suppress.
  opened = true;
  return true;
}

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
