#include "app/screenshot.h"

#include <SDL.h>
#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/core/paths.h"
#include "settings/settings.h"

int screenshotCounter = 0;
int screenshotsPending = 0;
static std::string screenshotFolder;   // empty: the current (program's) folder
// Room beyond the pixel rows for the headers of whatever bitmap form SDL writes.
static constexpr size_t BMP_ENCODE_SLACK = 1024;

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

int NextScreenshotNumber(const std::string& folder) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  long highest = -1;
  while (const dirent* entry = readdir(dir)) {
    // "screenshot", at least four digits, ".bmp"; other names are not ours to count.
    const char* name = entry->d_name;
    if (std::strncmp(name, "screenshot", 10) != 0) continue;
    const char* digits = name + 10;
    size_t count = 0;
    while (digits[count] >= '0' && digits[count] <= '9') ++count;
    if (count < 4 || count > 9 || std::strcmp(digits + count, ".bmp") != 0) continue;
    const long number = std::strtol(digits, nullptr, 10);
    if (number > highest) highest = number;
  }
  closedir(dir);
  // Nine digits at most, so the next number still fits.
  return static_cast<int>(highest + 1);
}

bool SaveScreenshotBitmap(SDL_Surface* picture, const std::string& path, std::string* problem) {
  std::string ignored;
  if (!problem) problem = &ignored;
  // Encoded in memory first: SDL's file writer does not report every failed
  // write, and a full disk must not leave a cut or empty picture behind.
  const size_t rowBytes = (static_cast<size_t>(picture->w) * 3 + 3) & ~static_cast<size_t>(3);
  std::vector<unsigned char> encoded(BMP_ENCODE_SLACK + rowBytes * static_cast<size_t>(picture->h));
  SDL_RWops* memory = SDL_RWFromMem(encoded.data(), static_cast<int>(encoded.size()));
  if (!memory) {
    *problem = SDL_GetError();
    return false;
  }
  SDL_ClearError();
  const bool coded = SDL_SaveBMP_RW(picture, memory, 0) == 0;
  const int size = SDL_RWtell(memory);
  SDL_RWclose(memory);
  if (!coded || size <= 0) {
    *problem = SDL_GetError();
    return false;
  }

  // Written under a temporary name and renamed when whole, so a screenshot
  // file is either complete or not there.
  const std::string partial = path + ".partial";
  const int file = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) {
    *problem = std::strerror(errno);
    return false;
  }
  bool written = true;
  for (size_t done = 0; written && done < static_cast<size_t>(size);) {
    const ssize_t n = write(file, encoded.data() + done, static_cast<size_t>(size) - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<size_t>(n);
    else *problem = n < 0 ? std::strerror(errno) : "nothing more could be written";
  }
  if (close(file) != 0 && written) {
    written = false;
    *problem = std::strerror(errno);
  }
  if (written && std::rename(partial.c_str(), path.c_str()) != 0) {
    written = false;
    *problem = std::strerror(errno);
  }
  if (!written) std::remove(partial.c_str());
  return written;
}

void TakeScreenshot() {
  // The window's own size: the settings may hold 0 (the desktop's size) or
  // one the video mode did not give.
  const SDL_Surface* screen = SDL_GetVideoSurface();
  if (!screen || screen->w <= 0 || screen->h <= 0) return;
  const int width = screen->w;
  const int height = screen->h;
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
  // The gamma scale of start-up is for texture uploads and is already in what
  // the window shows; read back with it, the picture would get it twice.
  const GLenum scaleNames[3] = {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE};
  GLfloat scales[3] = {1.0f, 1.0f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    glGetFloatv(scaleNames[i], &scales[i]);
    glPixelTransferf(scaleNames[i], 1.0f);
  }
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
  for (int i = 0; i < 3; ++i) glPixelTransferf(scaleNames[i], scales[i]);
  glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);

  if (SDL_MUSTLOCK(picture)) SDL_LockSurface(picture);
  unsigned char* target = static_cast<unsigned char*>(picture->pixels);
  for (int row = 0; row < height; ++row) {
    std::memcpy(target + static_cast<size_t>(row) * picture->pitch, pixels + rowBytes * (height - 1 - row), rowBytes);
  }
  if (SDL_MUSTLOCK(picture)) SDL_UnlockSurface(picture);
  std::free(pixels);

  // On from the highest picture in the folder, so that a new run (or another
  // game writing there) never replaces an earlier one.
  const int next = NextScreenshotNumber(screenshotFolder);
  if (next > screenshotCounter) screenshotCounter = next;
  char name[32];
  std::snprintf(name, sizeof name, "screenshot%04d.bmp", screenshotCounter);
  screenshotCounter += 1;   // advances even when the file cannot be written
  const std::string path = screenshotFolder + name;
  std::string problem;
  if (!SaveScreenshotBitmap(picture, path, &problem)) {
    // Said once for this picture; there is no message line in the overlay for it.
    std::fprintf(stderr, "Couldn't save the screenshot %s: %s\n", path.c_str(), problem.c_str());
    std::fflush(stderr);
  }
  SDL_FreeSurface(picture);
}
