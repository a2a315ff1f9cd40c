// Any bytes as a language file: a load either fills all 33 entries within the
// line size or leaves nothing allocated. (A zero byte in a line may cut an
// entry short; that is the file's doing and harmless.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "settings/texts.h"

namespace {

const std::string& FuzzPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/fuzz-texts-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    return std::string(pattern);
  }();
  return path;
}

}  // namespace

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
