#include "settings/token.h"

char* ReadToken(FILE* file, char* buffer, size_t bufferSize, bool scrambled) {
  if (bufferSize == 0) return buffer;
  size_t length = 0;
  int byte = getc(file);
  // Everything up to and including space separates tokens, control bytes too.
  while (byte != EOF && byte <= ' ') byte = getc(file);
  while (byte != EOF && byte > ' ') {
    // A token too long for the buffer is cut; its tail is still consumed so
    // that the next call starts at the next token.
    if (length + 1 < bufferSize) {
      unsigned char stored = static_cast<unsigned char>(byte);
      if (scrambled) stored = static_cast<unsigned char>(stored - SCRAMBLE_OFFSET);
      buffer[length++] = static_cast<char>(stored);
    }
    byte = getc(file);
  }
  buffer[length] = '\0';
  return buffer;
}
