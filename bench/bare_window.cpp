// The yardstick of the start-up benchmark: SDL and OpenGL, the game's window
// (same attributes and video mode call, sized by the arguments), one clear and
// one swap, then the end.
#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const int width = argc > 1 ? std::atoi(argv[1]) : 640;
  const int height = argc > 2 ? std::atoi(argv[2]) : 480;
  const bool vsync = argc > 3 ? std::atoi(argv[3]) != 0 : true;
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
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
    return 1;
  }
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SDL_GL_SwapBuffers();
  SDL_Quit();
  return 0;
}
