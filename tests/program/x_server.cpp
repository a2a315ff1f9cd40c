#include "tests/program/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

bool XServer::Start() {
  if (pid > 0) return true;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  const pid_t parent = getpid();
  pid = fork();
  if (pid == 0) {
    // A test killed by its timeout, or crashed, runs no destructor: the
    // server goes with it all the same.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    // A test may have limited file sizes for the game it starts next; the
    // server, started first from within GameRun::Start, writes its keymaps.
    rlimit size;
    if (getrlimit(RLIMIT_FSIZE, &size) == 0) {
      size.rlim_cur = size.rlim_max;
      setrlimit(RLIMIT_FSIZE, &size);
    }
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
    }
    // Only the number's pipe end is kept open across exec.
    const int fd = dup(ends[1]);
    const std::string fdText = std::to_string(fd);
    execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1280x1024x24", "+extension", "GLX",
           "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return false;
  }
  // The server writes its display number once it takes connections; waited
  // on that, not on a fixed time.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd wait = {ends[0], POLLIN, 0};
    if (poll(&wait, 1, 200) <= 0) continue;
    char buffer[32];
    const ssize_t count = read(ends[0], buffer, sizeof buffer);
    if (count <= 0) break;   // the server ended first
    number.append(buffer, count);
  }
  close(ends[0]);
  if (number.find('\n') == std::string::npos) {
    std::fprintf(stderr, "Xvfb gave no display number\n");
    Stop();
    return false;
  }
  name = ":" + number.substr(0, number.find('\n'));
  return true;
}

void XServer::Stop() {
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  pid = -1;
  name.clear();
}

XServer::~XServer() { Stop(); }

const std::string& OwnDisplay() {
  static XServer server;
  if (server.pid <= 0 && server.Start()) setenv("DISPLAY", server.name.c_str(), 1);
  return server.name;
}
