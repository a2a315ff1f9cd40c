#include "settings/texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/file_read.h"

char* texts[TEXT_COUNT] = {};
bool textsLoaded = false;

namespace {

void FreeEntries(int count) {
  for (int i = 0; i < count; ++i) {
    free(texts[i]);
    texts[i] = nullptr;
  }
}

}  // namespace

bool LoadTexts(const char* path) {
  // A second load replaces the table instead of leaking the first one.
  FreeTexts();
  std::vector<uint8_t> bytes;
  if (ReadFileBytes(path, FILE_LIMIT_TEXTS, &bytes) != FILE_READ_OK) return false;
  FILE* file = MemoryStream(bytes);
  if (!file) return false;
  char line[TEXT_LINE_SIZE];
  int stored = 0;
  bool ok = true;
  while (stored < TEXT_COUNT) {
    int byte = getc(file);
    // Line ends of every kind, and the empty lines they make, produce no entry.
    while (byte == '\n' || byte == '\r') byte = getc(file);
    if (byte == EOF) {
      ok = false;
      break;
    }
    size_t length = 0;
    while (byte != EOF && byte != '\n' && byte != '\r') {
      // Past the buffer the rest of the line is read and dropped.
      if (length + 1 < sizeof line) line[length++] = byte == '|' ? '\n' : static_cast<char>(byte);
      byte = getc(file);
    }
    line[length] = '\0';
    char* entry = static_cast<char*>(malloc(length + 1));
    if (!entry) {
      ok = false;
      break;
    }
    memcpy(entry, line, length + 1);
    texts[stored++] = entry;
  }
  fclose(file);
  if (!ok) {
    FreeEntries(stored);
    return false;
  }
  textsLoaded = true;
  return true;
}

void FreeTexts() {
  if (!textsLoaded) return;
  FreeEntries(TEXT_COUNT);
  textsLoaded = false;
}
