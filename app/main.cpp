// The game's entry: start-up, then the main loop, which never returns; the
// program ends through exit and the handler registered by start-up.
#include <SDL.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/main_loop.h"
#include "app/replay.h"
#include "app/startup.h"
#include "net/net_link.h"
#include "netplay/net_game.h"
#include "platform/core/descriptors.h"
#include "platform/core/encoding.h"
#include "platform/game/termination.h"

// --help and --version answer and end; --replay and --timedemo are read by
// the replays, --host, --join and --watch below; every other argument is ignored.
static void AnswerCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "Usage: dunmarrow [--help] [--version] [--replay FILE | --timedemo FILE]\n"
          "                 [--host [PORT] | --join HOST[:PORT] | --watch HOST[:PORT]]\n"
          "A 3D side-scrolling sword-fighting game for one or two players.\n"
          "  --replay FILE    play a recorded game back in the window (Esc stops, Space pauses);\n"
          "                   exit status 3 when it diverges from the recording\n"
          "  --timedemo FILE  play it back as fast as it draws and print the frame times\n"
          "  --host [PORT]    host a network game for two on PORT (default 27461, UDP) and\n"
          "                   wait for a partner; the host plays hero 1 and chooses the difficulty\n"
          "  --join HOST[:PORT]  join the network game hosted at HOST; the joiner plays hero 2\n"
          "                   (started again within 60 s of a drop, it joins the same game again)\n"
          "  --watch HOST[:PORT] watch the network game in play at HOST (up to four watch)\n"
          "Every game is recorded into $XDG_DATA_HOME/dunmarrow/replays (the last 20 are kept).\n"
          "Settings: $XDG_CONFIG_HOME/dunmarrow/Dunmarrow.cfg (change them with dunmarrow-config).\n"
          "Keys: F1 start, F2 players, F3 difficulty, F4 joystick, F5-F7 pages, F8 options,\n"
          "F9 play online, Esc back or quit, Space pause, F11 frame rate, F12 screenshot,\n"
          "Alt+Enter full screen, Alt+F4 quit.\n");
      std::exit(0);
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("Dunmarrow %s\n", DUNMARROW_VERSION);
      std::exit(0);
    }
  }
}

// --host [PORT], --join HOST[:PORT] and --watch HOST[:PORT]: a network game asked for once the
// window is up. A malformed one ends here, before any window.
static bool AnswerNetworkArguments(int argc, char** argv, NetRequest* request) {
  bool asked = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--host") == 0) {
      asked = true;
      request->host = true;
      if (i + 1 < argc && argv[i + 1][0] != '-') {
        char* end = nullptr;
        const long port = std::strtol(argv[++i], &end, 10);
        if (*end != '\0' || port < 1 || port > 65535) {
          std::fprintf(stderr, "Dunmarrow: --host takes a port from 1 to 65535, not %s\n", argv[i]);
          std::exit(1);
        }
        request->port = static_cast<uint16_t>(port);
      }
    } else if (std::strcmp(argv[i], "--join") == 0 || std::strcmp(argv[i], "--watch") == 0) {
      std::string host, error;
      uint16_t port = 0;
      if (i + 1 >= argc || !ParseNetAddress(argv[i + 1], &host, &port, &error)) {
        std::fprintf(stderr, "Dunmarrow: %s needs HOST or HOST:PORT%s%s\n", argv[i], error.empty() ? "" : ": ",
                     error.c_str());
        std::exit(1);
      }
      asked = true;
      request->host = false;
      request->watch = std::strcmp(argv[i], "--watch") == 0;
      request->address = argv[++i];
    }
  }
  return asked;
}

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  AnswerCommandLine(argc, argv);
  NetRequest network;
  const bool networkAsked = AnswerNetworkArguments(argc, argv, &network);
  for (int i = 1; networkAsked && i < argc; ++i) {
    if (std::strcmp(argv[i], "--replay") == 0 || std::strcmp(argv[i], "--timedemo") == 0) {
      std::fprintf(stderr, "Dunmarrow: %s plays a recording alone; it cannot be a network game too\n", argv[i]);
      std::exit(1);
    }
  }
  // Error messages on stderr follow the terminal's character set; numbers
  // keep the C locale the data files are written in.
  std::setlocale(LC_CTYPE, "");
  AnswerReplayArguments(argc, argv);   // a bad replay file ends here, before any window
  StartUp(argc, argv);
  StartReplays();
  if (networkAsked) {
    std::string error;
    if (!AskForNetworkGame(network, &error)) {
      std::fprintf(stderr, "Dunmarrow: %s\n", Utf8ToTerminal(Cp1250ToUtf8(error)).c_str());
      std::exit(1);
    }
  }
  for (;;) {
    // No frame runs while events are pending; each frame ends by sleeping
    // until the next is due (app/pace.h), unless the swap already waits.
    SDL_Event event;
    while (SDL_PollEvent(&event)) DispatchEvent(event);
    EndIfTerminated();   // a signal: saved and ended now, no fade played out
    RunFrame();
  }
}
