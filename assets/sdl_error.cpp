/*
 * Splits an error text into pieces short enough for SDL and joins them again through a
 * five-argument format, with a printf-style helper to build such texts.
 */
#include "assets/sdl_error.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

void SetSdlError(const std::string& message) {
  std::string pieces[5];
  // A 300-byte message gives pieces of 127, 127 and 46 bytes; the others stay empty.
  for (size_t k = 0; k < 5 && k * SDL_ERROR_PIECE < message.size(); ++k)
    pieces[k] = message.substr(k * SDL_ERROR_PIECE, SDL_ERROR_PIECE);
  SDL_SetError("%s%s%s%s%s", pieces[0].c_str(), pieces[1].c_str(), pieces[2].c_str(), pieces[3].c_str(),
               pieces[4].c_str());
}

std::string FormatSdlError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  // The measuring pass uses up the first list, so the writing pass needs its own copy.
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text;
  if (length > 0) {
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, again);
    text.assign(buffer.data(), static_cast<size_t>(length));
  }
  va_end(again);
  return text;
}
