// The yardstick of the start-up benchmark: SDL and OpenGL, the game's window
// (same attributes and video mode call, sized by the arguments), one clear and
// one swap, then the end. With FPS and SECONDS it is the yardstick of a game
// at rest instead: an empty frame (the clear and the swap) FPS times a second
// for SECONDS, paced by sleeping like the game.
//   dunmarrow-bench-bare-window [WIDTH HEIGHT [VSYNC [FPS SECONDS]]]
#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("Usage: dunmarrow-bench-bare-window [WIDTH [HEIGHT [VSYNC]]]\n"
                "Opens the game's OpenGL window (640x480 and VSYNC 1 by default), clears it, swaps once\n"
                "and ends: the yardstick dunmarrow-bench-startup times the game against. Needs an X display.\n");
    return 0;
  }
  const int width = argc > 1 ? std::atoi(argv[1]) : 640;
  const int height = argc > 2 ? std::atoi(argv[2]) : 480;
  const bool vsync = argc > 3 ? std::atoi(argv[3]) != 0 : true;
  const int fps = argc > 4 ? std::atoi(argv[4]) : 0;
  const double seconds = argc > 5 ? std::atof(argv[5]) : 0.0;
  // As the game does: unless a driver is chosen, only a display is tried, so
  // that SDL never falls back to a text-mode driver that takes the terminal.
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  const bool pickDriver = !chosen || !*chosen;
  if (pickDriver) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool x11 = display && *display;
    if (!x11 && !(wayland && *wayland)) {
      std::fprintf(stderr, "dunmarrow-bench-bare-window: no display (DISPLAY is not set)\n");
      return 1;
    }
    setenv("SDL_VIDEODRIVER", x11 ? "x11" : "wayland", 1);
  }
  const bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
  if (pickDriver) unsetenv("SDL_VIDEODRIVER");
  if (!started) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_WM_SetCaption("Dunmarrow", nullptr);
  const int depth = SDL_GetVideoInfo()->vfmt->BitsPerPixel;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  if (vsync) SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);
  if (!SDL_SetVideoMode(width, height, depth, SDL_OPENGL)) {
    std::fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SDL_GL_SwapBuffers();
  if (fps > 0) {
    const double period = 1000.0 / fps;
    const double start = SDL_GetTicks();
    for (double due = start + period; due < start + 1000.0 * seconds; due += period) {
      SDL_Event event;
      while (SDL_PollEvent(&event)) {
      }
      const double now = SDL_GetTicks();
      if (due > now) SDL_Delay(static_cast<Uint32>(due - now));
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      SDL_GL_SwapBuffers();
    }
  }
  SDL_Quit();
  return 0;
}
