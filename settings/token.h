// Whitespace-delimited tokens, plain or scrambled; read by the settings file
// and by the stage and area files.
#pragma once

#include <cstddef>
#include <cstdio>

// Every byte of a scrambled token is stored plus this offset, modulo 256.
// Shared with everything that writes stage and area files.
constexpr unsigned char SCRAMBLE_OFFSET = 0x2B;

// Reads the next token into buffer (bufferSize bytes, including the zero);
// an empty string means the end of the file. A longer token is cut to fit and
// the rest of it is consumed. Returns buffer.
char* ReadToken(FILE* file, char* buffer, size_t bufferSize, bool scrambled);
