#include "platform/game/termination.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

volatile std::sig_atomic_t requested = 0;

void NoteTermination(int) { requested = 1; }

}  // namespace

void CatchTermination() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = NoteTermination;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool TerminationRequested() { return requested != 0; }

void EndIfTerminated() {
  if (requested) std::exit(0);
}

void SetTerminationRequested(bool value) { requested = value ? 1 : 0; }
