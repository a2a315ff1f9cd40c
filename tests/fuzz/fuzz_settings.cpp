// Any bytes as a settings file: the reader must stay inside its buffers and
// leave every field within its rule.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/fuzz/fuzz_scratch.h"
#include <unistd.h>

#include "settings/settings.h"

namespace {

const std::string& FuzzPath() {
  static const std::string path = [] {
    std::string patternName = FuzzScratchPattern("fuzz-settings");
  char* pattern = &patternName[0];
    int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    return std::string(pattern);
  }();
  return path;
}

}  // namespace

// With DUNMARROW_FUZZ_SEEDS=<folder>: the file the game writes, with defaults and with two players.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* seeds = getenv("DUNMARROW_FUZZ_SEEDS");
  if (!seeds) return 0;
  settings = Settings{};
  SaveSettings((std::string(seeds) + "/defaults.cfg").c_str());
  settings.numplayers = 2;
  settings.assignjoy = 2;
  SaveSettings((std::string(seeds) + "/two.cfg").c_str());
  settings = Settings{};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = fopen(FuzzPath().c_str(), "wb");
  if (!file) return 0;
  fwrite(data, 1, size, file);
  fclose(file);
  settings = Settings{};
  if (!LoadSettings(FuzzPath().c_str())) abort();
  if (memchr(settings.language, '\0', sizeof settings.language) == nullptr) abort();
  if (settings.numplayers != 1 && settings.numplayers != 2) abort();
  if (settings.assignjoy < 0 || settings.assignjoy > 2) abort();
  return 0;
}
