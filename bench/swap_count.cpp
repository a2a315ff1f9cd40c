// Preloaded into the game under the pace benchmark: counts its buffer swaps
// into the file DUNMARROW_BENCH_SWAP_FILE (the number as text, rewritten in
// place), so that the benchmark can tell frames a second beside the cores.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" void SDL_GL_SwapBuffers(void) {
  using Swap = void (*)(void);
  static Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers"));
  static long swaps = 0;
  static const int file = [] {
    const char* path = std::getenv("DUNMARROW_BENCH_SWAP_FILE");
    return path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
  }();
  if (real) real();
  ++swaps;
  if (file >= 0) {
    char text[24];
    const int length = std::snprintf(text, sizeof text, "%20ld\n", swaps);
    if (pwrite(file, text, static_cast<size_t>(length), 0) < 0) {
      // Nothing to do: the count just stops moving.
    }
  }
}
