// Any bytes as a settings file: the reader must stay inside its buffers and
// leave every field within its rule.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/fuzz/fuzz_scratch.h"
#include <unistd.h>

#include "platform/core/file_read.h"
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
  // Only text the settings cannot be (UTF-16) is refused, and then kept as it is.
  if (!LoadSettings(FuzzPath().c_str())) {
    if (!settingsKept || SaveSettingsMerged(FuzzPath().c_str())) abort();
    settingsKept = false;
    return 0;
  }
  if (memchr(settings.language, '\0', sizeof settings.language) == nullptr) abort();
  if (settings.numplayers != 1 && settings.numplayers != 2) abort();
  if (settings.assignjoy < 0 || settings.assignjoy > 2) abort();
  // Nothing outside its range is held for SDL or GL.
  if (settings.screenx < 320 || settings.screenx > 16384 || settings.screeny < 240 || settings.screeny > 16384) abort();
  if (settings.screenbpp < 0 || settings.screenbpp > 32) abort();
  if (!(settings.gamma >= 0.0f && settings.gamma <= 4.0f)) abort();
  // What a save writes reads back as the same settings, with nothing to say,
  // and a second save changes no byte (kept foreign lines are not doubled).
  const Settings loaded = settings;
  // Kept foreign lines could take a file at the size limit past it.
  if (size > FILE_LIMIT_SETTINGS / 2) return 0;
  if (!SaveSettingsMerged(FuzzPath().c_str())) return 0;
  FILE* saved = fopen(FuzzPath().c_str(), "rb");
  if (!saved) abort();
  std::string once;
  for (int byte; (byte = fgetc(saved)) != EOF;) once += static_cast<char>(byte);
  fclose(saved);
  settings = Settings{};
  if (!LoadSettings(FuzzPath().c_str()) || !settingsWarnings.empty()) abort();
  if (std::string(settings.language) != loaded.language || settings.screenx != loaded.screenx ||
      settings.screeny != loaded.screeny || settings.screenbpp != loaded.screenbpp ||
      settings.numplayers != loaded.numplayers || settings.gamma != loaded.gamma ||
      settings.assignjoy != loaded.assignjoy || settings.fullscreen != loaded.fullscreen ||
      settings.vsync != loaded.vsync || settings.sound44khz != loaded.sound44khz) {
    abort();
  }
  if (!SaveSettingsMerged(FuzzPath().c_str())) abort();
  saved = fopen(FuzzPath().c_str(), "rb");
  if (!saved) abort();
  std::string twice;
  for (int byte; (byte = fgetc(saved)) != EOF;) twice += static_cast<char>(byte);
  fclose(saved);
  if (once != twice) abort();
  return 0;
}
