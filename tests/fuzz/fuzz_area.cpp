// Any bytes as an area file, read as text: piece models and textures need a
// GL context and have fuzz targets of their own, so only the token parsing is
// fuzzed here. The first byte picks plain text (scrambled as the tools do, so
// that mutations work on readable tokens) or the stored bytes as they are.
// A successful read must leave a height grid of exactly width x length values.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_scratch.h"

#include "content/writers/writers.h"
#include "world/area.h"

namespace {

const std::string& FuzzPath() {
  static const std::string path = [] {
    std::string patternName = FuzzScratchPattern("fuzz-area");
  char* pattern = &patternName[0];
    int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    return std::string(pattern);
  }();
  return path;
}

}  // namespace

// With DUNMARROW_FUZZ_SEEDS=<folder>, a few valid areas to start from, as plain
// text behind the byte that asks for scrambling.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* seeds = std::getenv("DUNMARROW_FUZZ_SEEDS");
  if (!seeds) return 0;
  const char* areas[] = {
      "Korvath Area version 1.0 heights 0.5",
      "Korvath Area version 1.0 model 0 tile grass.bmp model 1 grass tufts tufts.bmp\n"
      "model 5 transparent water water.bmp width 2 length 3 heights 0 0.5 1 -0.6 1e1 2",
  };
  int number = 0;
  for (const char* area : areas) {
    std::string path = std::string(seeds) + "/seed" + std::to_string(number++) + ".txt";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
      std::fputc(1, file);
      std::fputs(area, file);
      std::fclose(file);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    std::string scrambled = ScrambleDnmx(text);
    if (!scrambled.empty()) text = scrambled;
  }
  FILE* file = std::fopen(FuzzPath().c_str(), "wb");
  if (!file) return 0;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);

  file = std::fopen(FuzzPath().c_str(), "rb");
  if (!file) return 0;
  Area* area = NewArea();
  AreaPieceNames pieces[AREA_PIECES];
  bool read = ReadAreaText(file, area, pieces);
  std::fclose(file);
  if (read) {
    if (!area->heights || area->width < 1 || area->length < 1) std::abort();
    // Touch every value: ASan reports a grid smaller than its size says.
    volatile float sum = 0;
    for (int64_t i = 0; i < static_cast<int64_t>(area->width) * area->length; ++i) sum = sum + area->heights[i];
    for (int slot = 0; slot < AREA_PIECES; ++slot)
      if (pieces[slot].used && (pieces[slot].model.empty() || pieces[slot].texture.empty())) std::abort();
  }
  FreeArea(area);
  return 0;
}
