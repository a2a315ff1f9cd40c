// The game's entry: start-up, then the main loop, which never returns; the
// program ends through exit and the handler registered by start-up.
#include <SDL.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/main_loop.h"
#include "app/startup.h"

// --help and --version answer and end; every other argument is ignored.
static void AnswerCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "Usage: dunmarrow [--help] [--version]\n"
          "A 3D side-scrolling sword-fighting game for one or two players.\n"
          "Settings: $XDG_CONFIG_HOME/dunmarrow/Dunmarrow.cfg (change them with dunmarrow-config).\n"
          "Keys: F1 start, F2 players, F3 difficulty, F4 joystick, F5-F7 pages, Esc back or quit,\n"
          "Space pause, F11 frame rate, F12 screenshot, Alt+F4 quit.\n");
      std::exit(0);
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("Dunmarrow %s\n", DUNMARROW_VERSION);
      std::exit(0);
    }
  }
}

int main(int argc, char** argv) {
  AnswerCommandLine(argc, argv);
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
