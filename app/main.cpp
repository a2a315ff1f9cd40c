// The game's entry: start-up, then the main loop, which never returns; the
// program ends through exit and the handler registered by start-up.
#include <SDL.h>
#include <clocale>

#include "app/main_loop.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  // Error messages on stderr follow the terminal's character set; numbers
  // keep the C locale the data files are written in.
  std::setlocale(LC_CTYPE, "");
  StartUp(argc, argv);
  for (;;) {
    // No frame runs while events are pending; there is no frame cap, the
    // buffer swap sets the pace.
    SDL_Event event;
    while (SDL_PollEvent(&event)) DispatchEvent(event);
    RunFrame();
  }
}
