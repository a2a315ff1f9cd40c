#include "app/screenshot.h"

#include <SDL.h>
#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <string>
#include <unistd.h>

#include "platform/core/paths.h"
#include "settings/settings.h"

int screenshotCounter = 0;
int screenshotsPending = 0;
static std::string screenshotFolder;   // empty: the current (program's) folder

void ChooseScreenshotFolder(bool installed) {
  screenshotFolder.clear();
  if (installed || access(".", W_OK) != 0) {
    const std::string userFolder = UserDataFolder();
    if (!userFolder.empty()) screenshotFolder = userFolder + "/";
  }
}

void RequestScreenshot() { screenshotsPending += 1; }

void SwapFrameBuffers() {
  for (; screenshotsPending > 0; --screenshotsPending) TakeScreenshot();
  SDL_GL_SwapBuffers();
}

void TakeScreenshot() {
  const int width = settings.screenx;
  const int height = settings.screeny;
  // Bytes red, green, blue in memory, which is what glReadPixels gives for GL_RGB.
  SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
  if (!picture) return;

  // Tight rows from OpenGL, then copied bottom row first into the surface's
  // padded rows, so any width (641 as well as 640) reads and flips correctly.
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  unsigned char* pixels = static_cast<unsigned char*>(std::malloc(rowBytes * height));
  if (!pixels) {
    SDL_FreeSurface(picture);
    return;
  }
  GLint previousAlignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);

  if (SDL_MUSTLOCK(picture)) SDL_LockSurface(picture);
  unsigned char* target = static_cast<unsigned char*>(picture->pixels);
  for (int row = 0; row < height; ++row) {
    std::memcpy(target + static_cast<size_t>(row) * picture->pitch, pixels + rowBytes * (height - 1 - row), rowBytes);
  }
  if (SDL_MUSTLOCK(picture)) SDL_UnlockSurface(picture);
  std::free(pixels);

  char name[32];
  std::snprintf(name, sizeof name, "screenshot%04d.bmp", screenshotCounter);
  screenshotCounter += 1;   // advances even when the file cannot be written
  const std::string path = screenshotFolder + name;
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "wb");
  if (file) SDL_SaveBMP_RW(picture, file, 1);
  SDL_FreeSurface(picture);
}
