// Any bytes as a language file: a load either fills all 33 entries within the
// line size or leaves nothing allocated. (A zero byte in a line may cut an
// entry short; that is the file's doing and harmless.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/fuzz/fuzz_scratch.h"
#include <unistd.h>

#include "settings/texts.h"

namespace {

const std::string& FuzzPath() {
  static const std::string path = [] {
    std::string patternName = FuzzScratchPattern("fuzz-texts");
  char* pattern = &patternName[0];
    int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    return std::string(pattern);
  }();
  return path;
}

}  // namespace

// With DUNMARROW_FUZZ_SEEDS=<folder>: a whole language file, blank lines and a
// "|" line break among its entries, and one an entry short.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* seeds = getenv("DUNMARROW_FUZZ_SEEDS");
  if (!seeds) return 0;
  for (int count : {TEXT_COUNT, TEXT_COUNT - 1}) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "Entry " + std::to_string(i) + (i % 5 == 0 ? "|%s %d\r\n\r\n" : "\n");
    const std::string path = std::string(seeds) + "/seed" + std::to_string(count) + ".lng";
    if (FILE* file = fopen(path.c_str(), "wb")) {
      fwrite(text.data(), 1, text.size(), file);
      fclose(file);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = fopen(FuzzPath().c_str(), "wb");
  if (!file) return 0;
  fwrite(data, 1, size, file);
  fclose(file);
  bool loaded = LoadTexts(FuzzPath().c_str());
  if (loaded != textsLoaded) abort();
  for (int i = 0; i < TEXT_COUNT; ++i) {
    if (!loaded && texts[i]) abort();
    if (loaded && (!texts[i] || strlen(texts[i]) >= TEXT_LINE_SIZE)) abort();
  }
  FreeTexts();
  return 0;
}
