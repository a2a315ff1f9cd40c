// X servers of a test's own. Whole-program tests used to share one display
// and its keyboard focus, so they ran one after another; each now starts
// an Xvfb of its own, on a display number the server picks itself, and the
// tests run side by side.
#pragma once

#include <sys/types.h>

#include <string>

// One Xvfb with the test command's screen: 1280 x 1024 x 24, GLX, no reset
// when its last client leaves. Ended by the destructor, and by the kernel
// when the process that started it dies (a crash, a timeout's kill).
struct XServer {
  pid_t pid = -1;
  std::string name;   // ":N", as the server chose it; empty until started

  // Starts the server and waits until it takes connections; false when it
  // could not start or gave no display number within 30 s.
  bool Start();
  void Stop();
  ~XServer();
};

// The display of this test process: its own server, started on first use and
// put into DISPLAY, so that the games and xdotool started afterwards use it.
// Empty when no server could be started.
const std::string& OwnDisplay();
