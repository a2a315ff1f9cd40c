// Preloaded into a program under the start-up benchmark: ends the process, at
// once and without its exit handlers, right after its Nth buffer swap
// (DUNMARROW_BENCH_EXIT_AT_SWAP, default 1), so the run measures process
// start to that frame on screen and nothing of the shutdown.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

extern "C" void SDL_GL_SwapBuffers(void) {
  using Swap = void (*)(void);
  static Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers"));
  static int swaps = 0;
  static const int last = [] {
    const char* text = std::getenv("DUNMARROW_BENCH_EXIT_AT_SWAP");
    const int n = text ? std::atoi(text) : 1;
    return n > 0 ? n : 1;
  }();
  if (real) real();
  if (++swaps >= last) _exit(0);
}
