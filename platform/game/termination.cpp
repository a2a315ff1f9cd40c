#include "platform/game/termination.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

volatile std::sig_atomic_t requested = 0;

void NoteTermination(int) { requested = 1; }

// Every signal whose default is to end the program, other than the faults
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP: the program is
// broken, and saving from there could write garbage) and SIGXFSZ (ignored:
// a write past the size limit fails with its message instead).
constexpr int ENDING_SIGNALS[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,   SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};

void Catch(int signalNumber) {
  struct sigaction current;
  // A signal someone already handles or ignores keeps that (a profiler's
  // SIGPROF, an ignored SIGUSR1), but SIGTERM and SIGINT always end the game.
  const bool always = signalNumber == SIGTERM || signalNumber == SIGINT;
  if (!always && (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)) return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = NoteTermination;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void CatchTermination() {
  for (int signalNumber : ENDING_SIGNALS) Catch(signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) Catch(signalNumber);
  // A pipe or socket whose reader has gone fails the write (EPIPE) instead
  // of ending the game.
  std::signal(SIGPIPE, SIG_IGN);
}

bool TerminationRequested() { return requested != 0; }

void EndIfTerminated() {
  if (requested) std::exit(0);
}

void SetTerminationRequested(bool value) { requested = value ? 1 : 0; }
