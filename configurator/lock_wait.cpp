/*
 * Waits for the settings lock while another program holds it. The lock is tried again at each poll
 * until it is taken or Ctrl-C sets gaveUp, which the loop reads between tries; the caller must not
 * save when the answer is false.
 */
#include "configurator/lock_wait.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "configurator/ask_option.h"
#include "platform/core/console.h"
#include "platform/core/paths.h"

namespace {

constexpr ConsoleString TEXT_WAITING = {"\n%s is held by %s; waiting until it is let go (Ctrl-C gives up).\n",
                                        "\nZámek %s drží %s; čekám, až ho uvolní (Ctrl-C čekání vzdá).\n"};
constexpr ConsoleString TEXT_PROCESS = {"process %ld", "proces %ld"};
constexpr ConsoleString TEXT_ANOTHER = {"another program", "jiný program"};
constexpr ConsoleString TEXT_GAVE_UP = {"\nNothing was saved.\n", "\nNic se neuložilo.\n"};

volatile std::sig_atomic_t gaveUp = 0;

void NoteGiveUp(int) { gaveUp = 1; }

std::string Holder(const std::string& lockName) {
  std::string program;
  const long holder = SaveLockHolder(lockName, &program);
  if (holder < 0) return Text(TEXT_ANOTHER);
  char text[256];
  std::snprintf(text, sizeof text, Text(TEXT_PROCESS).c_str(), holder);
  return program.empty() ? text : std::string(text) + " (" + program + ")";
}

}  // namespace

bool WaitForSettingsLock(SaveLock* lock) {
  if (lock->held || !lock->busy) return true;   // had, or no usable lock file (said already)
  // Ctrl-C ends the wait, not the program: what was asked is then not saved, and said so.
  struct sigaction giveUp, previous;
  std::memset(&giveUp, 0, sizeof giveUp);
  giveUp.sa_handler = NoteGiveUp;
  sigemptyset(&giveUp.sa_mask);
  // Cleared before the handler goes in, so that a Ctrl-C from then on is not wiped out.
  gaveUp = 0;
  sigaction(SIGINT, &giveUp, &previous);
  char line[1024];
  std::snprintf(line, sizeof line, Text(TEXT_WAITING).c_str(), lock->name.c_str(), Holder(lock->name).c_str());
  Print(line);
  // The wait below may be long, so the line has to leave the buffer first.
  std::fflush(stdout);
  while (!gaveUp && !TakeSaveLockAgain(lock)) usleep(SAVE_LOCK_POLL_MS * 1000);
  // Gives Ctrl-C its earlier effect back, whichever way the loop ended.
  sigaction(SIGINT, &previous, nullptr);
  if (!gaveUp) return true;
  Print(Text(TEXT_GAVE_UP));
  std::fflush(stdout);
  return false;
}
