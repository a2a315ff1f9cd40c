#include "app/errors.h"

#include <string>

#include "platform/core/encoding.h"

#include <cstdlib>
#include <cstring>

#include "app/replay_folder.h"
#include "platform/game/system.h"
#include "settings/settings.h"
#include "settings/texts.h"

void FormatErrorText(char* buffer, size_t size, const char* format, const char* const* arguments,
                     int argumentCount) {
  if (size == 0) return;
  size_t length = 0;
  int nextArgument = 0;
  auto append = [&](const char* text, size_t count) {
    size_t room = size - 1 - length;
    if (count > room) count = room;
    std::memcpy(buffer + length, text, count);
    length += count;
  };
  for (const char* p = format; *p && length < size - 1;) {
    if (*p != '%') {
      append(p, 1);
      ++p;
      continue;
    }
    if (p[1] == '%') {
      append("%", 1);
      p += 2;
      continue;
    }
    // Flags, width, precision and length modifiers carry no meaning here.
    const char* q = p + 1;
    // A "*" width or precision is part of the conversion too.
    while (*q && std::strchr("-+ #0123456789.*'hlLqjzt", *q)) ++q;
    if (!*q) break;
    if (nextArgument < argumentCount && arguments[nextArgument]) {
      append(arguments[nextArgument], std::strlen(arguments[nextArgument]));
    }
    ++nextArgument;
    p = q + 1;
  }
  buffer[length] = '\0';
}

// The same words as the English texts' caption, so that a box and its line on
// standard error say one title before the texts are loaded as after.
static const char* Caption() {
  return textsLoaded && texts[TEXT_ERROR_CAPTION] ? texts[TEXT_ERROR_CAPTION] : "Dunmarrow error";
}

// The language texts are Windows-1250, while the arguments (file paths, SDL's
// messages) are the system's own bytes, UTF-8 here: each is converted on its
// own, the format before it is filled, so a path keeps its letters.
static void ShowFormatted(const char* format, const char* const* arguments, int count,
                          const std::string& note = "") {
  char message[ERROR_TEXT_SIZE];
  const std::string utf8Format = Cp1250ToUtf8(format);
  FormatErrorText(message, sizeof message, utf8Format.c_str(), arguments, count);
  ShowErrorBox(Cp1250ToUtf8(Caption()).c_str(), (message + note).c_str());
}

// A fatal error is worth a bug report, and the recording of the game is what
// shows it: the message says where the last games are kept, when there is one.
static std::string ReportNote() {
  const std::string folder = ReplaysToReport();
  if (folder.empty()) return "";
  const bool czech = std::strcmp(settings.language, "Cestina") == 0;
  return std::string(czech ? "\nZáznamy posledních her pro hlášení chyby jsou v " : "\nReplays of the last games, for a bug report, are in ") +
         folder + "/";
}

void ShowErrorF(const char* format, const char* argument) {
  const char* arguments[] = {argument};
  ShowFormatted(format, arguments, 1);
}

void FatalError(const char* text) {
  // Formatted by the caller from a language text with numbers and SDL's
  // (ASCII) message only.
  ShowErrorBox(Cp1250ToUtf8(Caption()).c_str(), (Cp1250ToUtf8(text) + ReportNote()).c_str());
  std::exit(1);
}

void FatalErrorF(const char* format, const char* argument) {
  const char* arguments[] = {argument};
  ShowFormatted(format, arguments, 1, ReportNote());
  std::exit(1);
}

void FatalErrorF2(const char* format, const char* first, const char* second) {
  const char* arguments[] = {first, second};
  ShowFormatted(format, arguments, 2, ReportNote());
  std::exit(1);
}
