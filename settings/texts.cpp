/*
 * Reads a language file into two tables of malloc'd strings: the 33 required texts and the
 * optional ones after them. LoadTexts frees the previous tables, then takes one entry per
 * non-empty line, so an entry's position alone decides its id. A failed load leaves both tables
 * null, an earlier language's texts included. ExtraText fills gaps among the optional texts with
 * English; the required ones have no such fallback here.
 */
#include "settings/texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/file_read.h"

char* texts[TEXT_COUNT] = {};
bool textsLoaded = false;
char* extraTexts[EXTRA_TEXT_COUNT] = {};

const char* const EXTRA_TEXT_ENGLISH[EXTRA_TEXT_COUNT] = {
    "The Meadow", "The Ford", "The Marsh", "The Castle", "Stage cleared", "Victory!",
    NET_WORDS_ENGLISH[0],
    NET_WORDS_ENGLISH[1],
    NET_WORDS_ENGLISH[2],
    NET_WORDS_ENGLISH[3],
    NET_WORDS_ENGLISH[4],
    NET_WORDS_ENGLISH[5],
    NET_WORDS_ENGLISH[6],
    NET_WORDS_ENGLISH[7],
    NET_WORDS_ENGLISH[8],
    NET_WORDS_ENGLISH[9],
    NET_WORDS_ENGLISH[10],
    NET_WORDS_ENGLISH[11],
    NET_WORDS_ENGLISH[12],
    NET_WORDS_ENGLISH[13],
    NET_WORDS_ENGLISH[14],
    NET_WORDS_ENGLISH[15],
    NET_WORDS_ENGLISH[16],
    NET_WORDS_ENGLISH[17],
    NET_WORDS_ENGLISH[18],
    NET_WORDS_ENGLISH[19],
    NET_WORDS_ENGLISH[20],
    NET_WORDS_ENGLISH[21],
    NET_WORDS_ENGLISH[22],
    NET_WORDS_ENGLISH[23],
    NET_WORDS_ENGLISH[24],
    NET_WORDS_ENGLISH[25],
    NET_WORDS_ENGLISH[26],
    NET_WORDS_ENGLISH[27],
    NET_WORDS_ENGLISH[28],
    NET_WORDS_ENGLISH[29],
    NET_WORDS_ENGLISH[30],
    NET_WORDS_ENGLISH[31],
    NET_WORDS_ENGLISH[32],
    NET_WORDS_ENGLISH[33],
    NET_WORDS_ENGLISH[34],
    NET_WORDS_ENGLISH[35],
};
// The array takes its size from the count, so without this check a saying added without a row
// would compile and leave a null pointer at the end.
static_assert(NET_SAYING_COUNT == 36, "every saying has its English above");

namespace {

// count covers the required texts only; the extras are all freed, since free ignores the null
// ones.
void FreeEntries(int count) {
  for (int i = 0; i < count; ++i) {
    free(texts[i]);
    texts[i] = nullptr;
  }
  for (char*& extra : extraTexts) {
    free(extra);
    extra = nullptr;
  }
}

// The next non-empty line, "|" as a line break; false at the end of the file.
bool ReadEntry(FILE* file, char (&line)[TEXT_LINE_SIZE]) {
  // An int, so that EOF stays distinct from the byte 0xFF.
  int byte = getc(file);
  // Line ends of every kind, and the empty lines they make, produce no entry.
  while (byte == '\n' || byte == '\r') byte = getc(file);
  if (byte == EOF) return false;
  // At most 4095 bytes are kept, leaving one for the zero.
  size_t length = 0;
  while (byte != EOF && byte != '\n' && byte != '\r') {
    // Past the buffer the rest of the line is read and dropped.
    if (length + 1 < sizeof line) line[length++] = byte == '|' ? '\n' : static_cast<char>(byte);
    byte = getc(file);
  }
  line[length] = '\0';
  return true;
}

}  // namespace

// The pointer may belong to the table, so it must not be kept past the next LoadTexts or
// FreeTexts.
const char* ExtraText(int id) {
  if (id < 0 || id >= EXTRA_TEXT_COUNT) return "";
  return extraTexts[id] ? extraTexts[id] : EXTRA_TEXT_ENGLISH[id];
}

std::string textsProblem;

bool LoadTexts(const char* path) {
  // A second load replaces the table instead of leaking the first one.
  FreeTexts();
  std::vector<uint8_t> bytes;
  textsProblem.clear();
  if (ReadFileBytes(path, FILE_LIMIT_TEXTS, &bytes, &textsProblem) != FILE_READ_OK) return false;
  FILE* file = MemoryStream(bytes);
  if (!file) {
    textsProblem = std::string(path) + ": out of memory";
    return false;
  }
  char line[TEXT_LINE_SIZE];
  int stored = 0;
  bool ok = true;
  while (stored < TEXT_COUNT) {
    if (!ReadEntry(file, line)) {
      ok = false;
      break;
    }
    char* entry = strdup(line);
    if (!entry) {
      ok = false;
      break;
    }
    texts[stored++] = entry;
  }
  // The texts after the 33: optional, so an older language file still loads.
  for (int extra = 0; ok && extra < EXTRA_TEXT_COUNT && ReadEntry(file, line); ++extra) {
    extraTexts[extra] = strdup(line);
    if (!extraTexts[extra]) ok = false;
  }
  fclose(file);
  if (!ok) {
    // With all 33 stored, a missing extra is no failure, so only a failed copy of one leads here.
    textsProblem = std::string(path) + ": " +
                   (bytes.empty() ? std::string("empty")
                    : stored < TEXT_COUNT ? "only " + std::to_string(stored) + " of the 33 texts"
                                          : std::string("out of memory"));
    // textsLoaded is still false, so FreeTexts would return at once and leak the entries copied so
    // far.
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
