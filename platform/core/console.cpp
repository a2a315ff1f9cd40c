#include "platform/core/console.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

#include "platform/core/encoding.h"

namespace {

termios savedTerminal;             // the terminal's mode before the first key read
termios rawTerminal;               // the mode a key is read in
volatile sig_atomic_t terminalRaw = 0;   // 1 while savedTerminal must be put back
bool restoreInstalled = false;

void RestoreTerminal() {
  if (terminalRaw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    terminalRaw = 0;
  }
}

// Puts the terminal back, then dies of the signal as it would have anyway.
void RestoreAndRaise(int signalNumber) {
  RestoreTerminal();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

void InstallHandler(int signalNumber, void (*handler)(int)) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

// Ctrl-Z at a question: the shell gets its terminal back as it was, and the
// key mode comes back when the program is continued.
void RestoreAndStop(int) {
  const int savedErrno = errno;
  const bool wasRaw = terminalRaw != 0;
  RestoreTerminal();
  // SIGSTOP, not SIGTSTP: a process group without a shell above it would
  // have SIGTSTP discarded and never stop.
  kill(getpid(), SIGSTOP);
  if (wasRaw && tcsetattr(STDIN_FILENO, TCSANOW, &rawTerminal) == 0) terminalRaw = 1;
  errno = savedErrno;
}

// Continued after a stop this program did not see coming (SIGSTOP).
void RawAgain(int) {
  const int savedErrno = errno;
  if (terminalRaw) tcsetattr(STDIN_FILENO, TCSANOW, &rawTerminal);
  errno = savedErrno;
}

void InstallRestore() {
  if (restoreInstalled) return;
  restoreInstalled = true;
  atexit(RestoreTerminal);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) InstallHandler(signalNumber, RestoreAndRaise);
  InstallHandler(SIGTSTP, RestoreAndStop);
  InstallHandler(SIGCONT, RawAgain);
}

// One byte from stdin; -1 at the end of input or on an error.
int ReadByte() {
  unsigned char byte = 0;
  for (;;) {
    ssize_t count = read(STDIN_FILENO, &byte, 1);
    if (count == 1) return byte;
    if (count < 0 && errno == EINTR) continue;
    return -1;
  }
}

// The language part of a locale name is "cs" exactly: cs, cs_CZ, cs.UTF-8, cs@euro.
bool IsCzechLocale(const char* name) {
  if (strncmp(name, "cs", 2) != 0) return false;
  char next = name[2];
  return next == '\0' || next == '_' || next == '.' || next == '@';
}

// Czech letters and their plain forms, for a terminal that shows only ASCII:
// "volbu" reads better than "vol?u".
constexpr const char* PLAIN_LETTERS[][2] = {
    {"á", "a"}, {"č", "c"}, {"ď", "d"}, {"é", "e"}, {"ě", "e"}, {"í", "i"}, {"ň", "n"},
    {"ó", "o"}, {"ř", "r"}, {"š", "s"}, {"ť", "t"}, {"ú", "u"}, {"ů", "u"}, {"ý", "y"},
    {"ž", "z"}, {"Á", "A"}, {"Č", "C"}, {"Ď", "D"}, {"É", "E"}, {"Ě", "E"}, {"Í", "I"},
    {"Ň", "N"}, {"Ó", "O"}, {"Ř", "R"}, {"Š", "S"}, {"Ť", "T"}, {"Ú", "U"}, {"Ů", "U"},
    {"Ý", "Y"}, {"Ž", "Z"},
};

std::string PlainLetters(const std::string& utf8) {
  std::string result;
  for (size_t at = 0; at < utf8.size();) {
    bool replaced = false;
    for (const auto& pair : PLAIN_LETTERS) {
      size_t length = strlen(pair[0]);
      if (utf8.compare(at, length, pair[0]) == 0) {
        result += pair[1];
        at += length;
        replaced = true;
        break;
      }
    }
    if (!replaced) result += utf8[at++];
  }
  return result;
}

bool TerminalIsAscii() {
  std::string charset = TerminalCharset();
  return charset == "ANSI_X3.4-1968" || charset == "ASCII" || charset == "US-ASCII";
}

}  // namespace

int ReadKeyNoEcho() {
  if (!isatty(STDIN_FILENO)) {
    fflush(stdout);
    int byte = ReadByte();
    return byte < 0 ? KEY_ENTER : byte;
  }
  termios current;
  bool raw = false;
  if (tcgetattr(STDIN_FILENO, &current) == 0) {
    InstallRestore();
    savedTerminal = current;
    current.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    current.c_cc[VMIN] = 1;
    current.c_cc[VTIME] = 0;
    rawTerminal = current;
    terminalRaw = 1;
    // TCSANOW keeps keys typed ahead; the mode is set before the prompt is
    // flushed, so a key answering the prompt is never echoed.
    raw = tcsetattr(STDIN_FILENO, TCSANOW, &current) == 0;
    if (!raw) terminalRaw = 0;
  }
  fflush(stdout);
  int byte = ReadByte();
  if (raw) RestoreTerminal();
  return byte < 0 ? KEY_ENTER : byte;
}

const char* DetectLanguageFromLocale() {
  // The first of these that is set decides, as it does for the messages category.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(variable);
    if (value && *value) return IsCzechLocale(value) ? "Cestina" : "English";
  }
  const char* current = setlocale(LC_MESSAGES, nullptr);
  return current && IsCzechLocale(current) ? "Cestina" : "English";
}

void InitConsoleLocale() {
  if (!setlocale(LC_ALL, "")) setlocale(LC_CTYPE, "");
}

std::string ConsoleText(const char* utf8) {
  return TerminalIsAscii() ? PlainLetters(utf8) : Utf8ToTerminal(utf8);
}
