#include "platform/game/system.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

std::string WrapLines(const std::string& text, size_t width) {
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
        if (text[pos] == ' ' || text[pos] == '/') lastBreak = pos;
        pos += length;
        ++count;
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

// Runs a program found on PATH with the given arguments (no shell), feeding
// input to its standard input when not null, and waits for it. False when it
// could not be started at all.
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
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // posix_spawnp may report a missing program only through the child's exit code 127.
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

void ShowErrorBox(const char* caption, const char* message) {
  std::fprintf(stderr, "%s: %s\n", Utf8ToTerminal(caption).c_str(), Utf8ToTerminal(message).c_str());
  std::fflush(stderr);

  const char* display = std::getenv("DISPLAY");
  const char* noDialog = std::getenv("DUNMARROW_NO_DIALOG");
  if (!display || !*display || (noDialog && std::strcmp(noDialog, "1") == 0)) return;

  std::string title = std::string("--title=") + caption;
  std::string text = "--text=" + EscapeMarkup(message);
  const char* zenity[] = {"zenity", "--error", title.c_str(), text.c_str(), nullptr};
  if (RunAndWait(zenity, nullptr)) return;

  // xmessage draws Latin-1 in its core font; Czech letters outside it are
  // transliterated. The message goes through stdin so that no part of it can
  // be taken for an option.
  std::string latinCaption = ConvertText(caption, "UTF-8", "ISO-8859-1//TRANSLIT");
  // Its window is as wide as the longest line and cut at the screen's edge: wrapped, the file names show whole.
  std::string latinMessage = ConvertText(WrapLines(message, ERROR_BOX_COLUMNS), "UTF-8", "ISO-8859-1//TRANSLIT") + "\n";
  const char* xmessage[] = {"xmessage", "-center", "-title", latinCaption.c_str(), "-buttons", "OK",
                            "-file", "-", nullptr};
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
