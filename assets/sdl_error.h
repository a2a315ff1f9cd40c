// SDL 1.2 keeps at most five arguments of an error and cuts each text, the
// format included, at 127 bytes: a message built here and set in pieces
// reaches SDL_GetError whole, up to SDL_ERROR_KEPT bytes.
#pragma once

#include <cstddef>
#include <string>

constexpr size_t SDL_ERROR_PIECE = 127;
constexpr size_t SDL_ERROR_KEPT = 5 * SDL_ERROR_PIECE;

void SetSdlError(const std::string& message);
// The message of a printf format, built here; for SetSdlError.
std::string FormatSdlError(const char* format, ...) __attribute__((format(printf, 1, 2)));
