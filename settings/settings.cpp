#include "settings/settings.h"

#include <cstdint>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/file_read.h"
#include "platform/core/paths.h"
#include "settings/token.h"

Settings settings;
char* settingsPath = nullptr;
bool settingsKept = false;
std::string settingsProblem;
Settings loadedSettings;

namespace {

constexpr size_t SETTINGS_TOKEN_SIZE = 256;   // bytes, including the zero

// Base detection as strtol's base 0: 0x.. hexadecimal, 0.. octal, no digits = 0.
// Out-of-range values saturate, as a 32-bit strtol does, instead of wrapping
// into a small valid-looking number.
int32_t ReadInteger(const char* token) {
  const long value = strtol(token, nullptr, 0);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

enum SettingKey {
  KEY_LANGUAGE,
  KEY_SCREENX,
  KEY_SCREENY,
  KEY_SCREENBPP,
  KEY_NUMPLAYERS,
  KEY_MIPMAPPING,
  KEY_FULLSCREEN,
  KEY_FILTERING,
  KEY_HIGHDETAILS,
  KEY_GAMMA,
  KEY_ASSIGNJOY,
  KEY_44KHZSOUND,
  KEY_ENABLEMUSIC,
  KEY_VSYNC,
  KEY_COUNT,
};

constexpr const char* KEY_NAMES[KEY_COUNT] = {
    "language",   "screenx",     "screeny", "screenbpp", "numplayers",
    "mipmapping", "fullscreen",  "filtering", "highdetails", "gamma",
    "assignjoy",  "44khzsound",  "enablemusic", "vsync",
};

int FindKey(const char* token) {
  for (int key = 0; key < KEY_COUNT; ++key) {
    if (strcmp(token, KEY_NAMES[key]) == 0) return key;
  }
  return -1;
}

void ApplySetting(int key, const char* value) {
  switch (key) {
    case KEY_LANGUAGE:
    {
      // Longer names are cut to what the field holds.
      size_t length = strnlen(value, sizeof settings.language - 1);
      memcpy(settings.language, value, length);
      settings.language[length] = '\0';
      break;
    }
    case KEY_SCREENX: settings.screenx = ReadInteger(value); break;
    case KEY_SCREENY: settings.screeny = ReadInteger(value); break;
    case KEY_SCREENBPP: settings.screenbpp = ReadInteger(value); break;
    case KEY_NUMPLAYERS: {
      int32_t players = ReadInteger(value);
      settings.numplayers = players == 2 ? 2 : 1;
      break;
    }
    case KEY_MIPMAPPING: settings.mipmapping = ReadInteger(value) != 0; break;
    case KEY_FULLSCREEN: settings.fullscreen = ReadInteger(value) != 0; break;
    case KEY_FILTERING: settings.filtering = ReadInteger(value) != 0; break;
    case KEY_HIGHDETAILS: settings.highdetails = ReadInteger(value) != 0; break;
    case KEY_GAMMA:
      settings.gamma = static_cast<float>(strtol(value, nullptr, 0)) / 100.0f;
      break;
    case KEY_ASSIGNJOY: {
      int32_t joy = ReadInteger(value);
      settings.assignjoy = (joy == 1 || joy == 2) ? joy : 0;
      break;
    }
    case KEY_44KHZSOUND: settings.sound44khz = ReadInteger(value) == 1; break;
    case KEY_ENABLEMUSIC: settings.enablemusic = ReadInteger(value) != 0; break;
    case KEY_VSYNC: settings.vsync = ReadInteger(value) != 0; break;
    default: break;
  }
}

// The percentage written for gamma: truncated toward zero, computed in double
// so that 1.01f comes back as 100 like the float it is; held inside int range.
int GammaPercent(float gamma) {
  double percent = static_cast<double>(gamma) * 100.0;
  if (std::isnan(percent)) return 0;
  if (percent >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (percent <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(percent);
}

void AppendLine(std::string& text, const char* format, const char* value) {
  char line[128];
  snprintf(line, sizeof line, format, value);
  text += line;
}

void AppendLine(std::string& text, const char* format, int value) {
  char line[64];
  snprintf(line, sizeof line, format, value);
  text += line;
}

}  // namespace

char* FindSettingsPath() {
  std::string problem;
  const std::string folder = UserConfigFolder(&problem);
  if (folder.empty()) {
    settingsProblem = "No usable settings folder (" + problem + "); the settings and high scores are not kept.";
    return nullptr;
  }
  return strdup((folder + "/" + SETTINGS_FILE_NAME).c_str());
}

namespace {

// Reads the settings file's tokens into the global settings, over what they hold.
void ParseSettings(const std::vector<uint8_t>& bytes) {
  FILE* file = MemoryStream(bytes);
  if (!file) return;
  char token[SETTINGS_TOKEN_SIZE];
  for (;;) {
    ReadToken(file, token, sizeof token, false);
    if (token[0] == '\0') break;
    if (strcmp(token, "set") != 0) continue;
    ReadToken(file, token, sizeof token, false);
    if (token[0] == '\0') break;
    // An unknown key is dropped alone; its value comes round as a stray token.
    int key = FindKey(token);
    const int extraKey = key < 0 ? FindExtraKey(token) : -1;
    if (key < 0 && extraKey < 0) continue;
    ReadToken(file, token, sizeof token, false);
    if (token[0] == '\0') break;
    if (key >= 0)
      ApplySetting(key, token);
    else
      ApplyExtraSetting(&settings.extra, extraKey, token);
  }
  fclose(file);
}

// The file as it stands now, read over the defaults into *onDisk. False when it
// is there but cannot be read.
bool ReadCurrentFile(const char* path, Settings* onDisk, bool* exists) {
  std::vector<uint8_t> bytes;
  const FileReadResult result = ReadFileBytes(path, FILE_LIMIT_SETTINGS, &bytes);
  *exists = result != FILE_READ_MISSING;
  if (result != FILE_READ_OK) return result == FILE_READ_MISSING;
  const Settings ours = settings;
  settings = Settings{};
  ParseSettings(bytes);
  *onDisk = settings;
  settings = ours;
  return true;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start + 1));
  return lines;
}

}  // namespace

bool LoadSettings(const char* path) {
  settingsKept = false;
  std::vector<uint8_t> bytes;
  std::string problem;
  const FileReadResult result = ReadFileBytes(path, FILE_LIMIT_SETTINGS, &bytes, &problem);
  if (result != FILE_READ_OK) {
    // A file that is there but cannot be read is the user's: this run keeps
    // off it instead of replacing it with defaults.
    if (result != FILE_READ_MISSING) {
      settingsKept = true;
      settingsProblem = "Couldn't read the settings file " + problem + "; the defaults are used and the file is left as it is.";
    }
    loadedSettings = settings;
    return false;
  }
  ParseSettings(bytes);
  loadedSettings = settings;
  return true;
}

std::string SettingsText() {
  std::string text;
  AppendLine(text, "set language %s\n", settings.language);
  AppendLine(text, "set screenx %d\n", settings.screenx);
  AppendLine(text, "set screeny %d\n", settings.screeny);
  AppendLine(text, "set screenbpp %d\n", settings.screenbpp);
  AppendLine(text, "set numplayers %d\n", settings.numplayers);
  AppendLine(text, "set mipmapping %d\n", settings.mipmapping ? 1 : 0);
  AppendLine(text, "set fullscreen %d\n", settings.fullscreen ? 1 : 0);
  AppendLine(text, "set filtering %d\n", settings.filtering ? 1 : 0);
  AppendLine(text, "set highdetails %d\n", settings.highdetails ? 1 : 0);
  AppendLine(text, "set gamma %d\n", GammaPercent(settings.gamma));
  AppendLine(text, "set assignjoy %d\n", settings.assignjoy);
  AppendLine(text, "set 44khzsound %d\n", settings.sound44khz ? 1 : 0);
  AppendLine(text, "set enablemusic %d\n", settings.enablemusic ? 1 : 0);
  AppendLine(text, "set vsync %d\n", settings.vsync ? 1 : 0);
  AppendExtraSettings(settings.extra, &text);
  return text;
}

bool SaveSettings(const char* path) {
  // Built whole in memory and renamed into place, so that a failed write
  // never leaves a truncated or empty settings file behind.
  const std::string text = SettingsText();
  return WriteFileAtomically(path, text.data(), text.size());
}

bool SaveSettingsMerged(const char* path) {
  if (settingsKept) return false;
  SaveLock lock(path);
  Settings onDisk;
  bool exists = false;
  if (!ReadCurrentFile(path, &onDisk, &exists)) return false;
  const Settings ours = settings;
  std::string text;
  if (!exists) {
    text = SettingsText();
  } else {
    // Line by line, as SettingsText writes them: a key this run changed is
    // ours, every other one is what the file holds now.
    const std::vector<std::string> mine = Lines(SettingsText());
    settings = loadedSettings;
    const std::vector<std::string> loaded = Lines(SettingsText());
    settings = onDisk;
    const std::vector<std::string> current = Lines(SettingsText());
    for (size_t i = 0; i < mine.size(); ++i) text += mine[i] != loaded[i] ? mine[i] : current[i];
    // What is now in the file becomes this run's starting point.
    settings = onDisk;
    ParseSettings(std::vector<uint8_t>(text.begin(), text.end()));
  }
  if (!WriteFileAtomically(path, text.data(), text.size())) {
    settings = ours;
    return false;
  }
  loadedSettings = settings;
  return true;
}
