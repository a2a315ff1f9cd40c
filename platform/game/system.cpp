#include "platform/game/system.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/encoding.h"

extern char** environ;

std::string EscapeMarkup(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      // zenity also undoes backslash escapes in its text.
      case '\\': escaped += "\\\\"; break;
      default: escaped += c; break;
    }
  }
  return escaped;
}

std::string WrapLines(const std::string& text, size_t width, bool splitWords) {
  if (width == 0) return text;
  std::string out;
  size_t lineStart = 0;   // in text
  while (lineStart <= text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    // One line of the message, cut into rows of at most width characters
    // (UTF-8 sequences counted as one and never split).
    size_t rowStart = lineStart;
    while (true) {
      size_t count = 0, pos = rowStart, lastBreak = std::string::npos;
      while (pos < lineEnd && count < width) {
        const unsigned char byte = static_cast<unsigned char>(text[pos]);
        size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 1;
        if (pos + length > lineEnd) length = lineEnd - pos;
        if (text[pos] == ' ' || (splitWords && text[pos] == '/')) lastBreak = pos;
        pos += length;
        ++count;
      }
      // A word longer than a row is a row of its own, whole, up to the next space.
      if (!splitWords && pos < lineEnd && text[pos] != ' ' && (lastBreak == std::string::npos || lastBreak <= rowStart)) {
        while (pos < lineEnd && text[pos] != ' ') ++pos;
        if (pos >= lineEnd) {
          out.append(text, rowStart, lineEnd - rowStart);
          break;
        }
      }
      if (pos >= lineEnd) {
        out.append(text, rowStart, lineEnd - rowStart);
        break;
      }
      // Break after a space (dropped) or a slash (kept), else hard at the width.
      size_t cut = pos, next = pos;
      if (text[pos] == ' ') {
        next = pos + 1;
      } else if (lastBreak != std::string::npos && lastBreak > rowStart) {
        cut = text[lastBreak] == ' ' ? lastBreak : lastBreak + 1;
        next = lastBreak + 1;
      }
      out.append(text, rowStart, cut - rowStart);
      out += '\n';
      rowStart = next;
    }
    if (lineEnd >= text.size()) break;
    out += '\n';
    lineStart = lineEnd + 1;
  }
  return out;
}

namespace {

// While a dialog is up, the program waits on it, but SIGTERM, SIGINT and
// SIGHUP must not wait for the user: one closes the dialog and is then
// delivered as it would have been without it (the game's own handler, or
// the default end). A signal the program ignores stays ignored.
constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int ENDING_SIGNAL_COUNT = sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0];
volatile std::sig_atomic_t dialogSignal = 0;
// Once a signal has closed one, no dialog opens again: the program is ending.
bool dialogsEnded = false;

void NoteDialogSignal(int signalNumber) { dialogSignal = signalNumber; }

struct EndingSignals {
  struct sigaction previous[ENDING_SIGNAL_COUNT];
  bool caught[ENDING_SIGNAL_COUNT];
};

void CatchEndingSignals(EndingSignals* saved) {
  dialogSignal = 0;
  for (int i = 0; i < ENDING_SIGNAL_COUNT; ++i) {
    saved->caught[i] = false;
    if (sigaction(ENDING_SIGNALS[i], nullptr, &saved->previous[i]) != 0) continue;
    if (!(saved->previous[i].sa_flags & SA_SIGINFO) && saved->previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = NoteDialogSignal;
    sigemptyset(&action.sa_mask);
    saved->caught[i] = sigaction(ENDING_SIGNALS[i], &action, nullptr) == 0;
  }
}

// Puts the program's own handling back and hands it the signal that came, if one did.
void ReleaseEndingSignals(const EndingSignals& saved) {
  for (int i = 0; i < ENDING_SIGNAL_COUNT; ++i)
    if (saved.caught[i]) sigaction(ENDING_SIGNALS[i], &saved.previous[i], nullptr);
  const int signalNumber = dialogSignal;
  dialogSignal = 0;
  if (signalNumber != 0) {
    dialogsEnded = true;
    raise(signalNumber);
  }
}

// Waits for the dialog to end, or ends it when a signal came. The handler may
// run on any of the program's threads, so the wait looks at its note often
// rather than counting on being interrupted.
void WaitForDialog(pid_t child, int* status) {
  while (true) {
    const pid_t done = waitpid(child, status, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) return;
    if (dialogSignal != 0) {
      kill(child, SIGTERM);
      while (waitpid(child, status, 0) < 0 && errno == EINTR) {
      }
      return;
    }
    const timespec pause = {0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

// Runs a program found on PATH with the given arguments (no shell), feeding
// input to its standard input when not null, and waits for it (see
// WaitForDialog). False when it could not be started at all.
static bool RunAndWait(const char* const* argv, const std::string* input) {
  int pipeEnds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input) {
    if (pipe(pipeEnds) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return false;
    }
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  }
  pid_t child = 0;
  int result = posix_spawnp(&child, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (input) {
    close(pipeEnds[0]);
    if (result == 0) {
      // A dialog that dies early must not kill us with SIGPIPE.
      void (*previous)(int) = signal(SIGPIPE, SIG_IGN);
      size_t done = 0;
      while (done < input->size()) {
        ssize_t written = write(pipeEnds[1], input->data() + done, input->size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        done += static_cast<size_t>(written);
      }
      signal(SIGPIPE, previous);
    }
    close(pipeEnds[1]);
  }
  if (result != 0) return false;
  int status = 0;
  WaitForDialog(child, &status);
  // posix_spawnp may report a missing program only through the child's exit code 127.
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

static void ShowDialog(const char* caption, const char* message);

void ShowErrorBox(const char* caption, const char* message) {
  std::fprintf(stderr, "%s: %s\n", Utf8ToTerminal(caption).c_str(), Utf8ToTerminal(message).c_str());
  std::fflush(stderr);

  const char* display = std::getenv("DISPLAY");
  const char* noDialog = std::getenv("DUNMARROW_NO_DIALOG");
  if (!display || !*display || (noDialog && std::strcmp(noDialog, "1") == 0) || dialogsEnded) return;

  EndingSignals saved;
  CatchEndingSignals(&saved);
  ShowDialog(caption, message);
  ReleaseEndingSignals(saved);
}

static void ShowDialog(const char* caption, const char* message) {
  // Pango would wrap the text wherever it likes, a path after its first "/":
  // the lines are ours, broken at spaces only, and Pango's wrapping is off.
  std::string title = std::string("--title=") + caption;
  std::string text = "--text=" + EscapeMarkup(WrapLines(message, ERROR_BOX_COLUMNS, false));
  const char* zenity[] = {"zenity", "--error", "--no-wrap", title.c_str(), text.c_str(), nullptr};
  if (RunAndWait(zenity, nullptr) || dialogSignal != 0) return;

  // xmessage draws Latin-1 in its core font; Czech letters outside it are
  // transliterated. The message goes through stdin so that no part of it can
  // be taken for an option.
  std::string latinCaption = ConvertText(caption, "UTF-8", "ISO-8859-1//TRANSLIT");
  // Its window is as wide as the longest line and cut at the screen's edge: wrapped, the file names show whole.
  std::string latinMessage = ConvertText(WrapLines(message, ERROR_BOX_COLUMNS), "UTF-8", "ISO-8859-1//TRANSLIT") + "\n";
  // Return presses the default button, as in every other dialog.
  const char* xmessage[] = {"xmessage", "-center", "-title", latinCaption.c_str(), "-buttons", "OK",
                            "-default", "OK", "-file", "-", nullptr};
  RunAndWait(xmessage, &latinMessage);
}

static bool savedRequestExisted = false;
static std::string savedRequest;

void RequestScreenSaverOff() {
  const char* value = std::getenv("SDL_VIDEO_ALLOW_SCREENSAVER");
  savedRequestExisted = value != nullptr;
  savedRequest = value ? value : "";
  setenv("SDL_VIDEO_ALLOW_SCREENSAVER", "0", 1);
}

void RestoreScreenSaverRequest() {
  if (savedRequestExisted) {
    setenv("SDL_VIDEO_ALLOW_SCREENSAVER", savedRequest.c_str(), 1);
  } else {
    unsetenv("SDL_VIDEO_ALLOW_SCREENSAVER");
  }
}
