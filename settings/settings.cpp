#include "settings/settings.h"

#include <cstdint>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/encoding.h"
#include "platform/core/file_read.h"
#include "platform/core/paths.h"

Settings settings;
char* settingsPath = nullptr;
bool settingsKept = false;
std::string settingsProblem;
std::string settingsWarnings;
Settings loadedSettings;

namespace {

constexpr size_t SETTINGS_TOKEN_SIZE = 256;   // bytes, including the zero

// Base detection as strtol's base 0: 0x.. hexadecimal, 0.. octal. Out-of-range
// values saturate, as a 32-bit strtol does, instead of wrapping into a small
// valid-looking number. False when the token is not wholly a number ("banana",
// "600px", "1e3"): such a value is refused rather than read as what its first
// digits happen to say.
bool ReadInteger(const char* token, int32_t* result) {
  char* end = nullptr;
  errno = 0;
  const long value = strtol(token, &end, 0);
  if (end == token || *end != '\0') return false;
  if (value > INT32_MAX || (errno == ERANGE && value > 0)) {
    *result = INT32_MAX;
  } else if (value < INT32_MIN || (errno == ERANGE && value < 0)) {
    *result = INT32_MIN;
  } else {
    *result = static_cast<int32_t>(value);
  }
  return true;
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

// What the game can use; a value outside is said and not taken. A width and a
// height beyond these reach neither SDL nor GL, and 0 percent gamma is black
// but still a choice.
constexpr int32_t SCREEN_MIN_WIDTH = 320, SCREEN_MIN_HEIGHT = 240, SCREEN_MAX_SIZE = 16384;   // pixels
constexpr int32_t SCREEN_MAX_DEPTH = 32;   // bits per pixel; 0 is the desktop's
constexpr int32_t GAMMA_MAX_PERCENT = 400;

const char* SetInRange(int32_t* field, int32_t number, int32_t lowest, int32_t highest, const char* why) {
  if (number < lowest || number > highest) return why;
  *field = number;
  return nullptr;
}

// A flag reads as on for any non-zero number, as it always has; only 0 and 1
// are what the file is meant to hold, so anything else is said.
const char* SetFlag(bool* field, int32_t number) {
  *field = number != 0;
  return number == 0 || number == 1 ? nullptr : "not 0 or 1";
}

// Applies one value to the global settings. Returns why the value could not
// be taken as it stands, or null; the setting then holds what the game uses
// instead (its own rule for the value, or else what it held before).
const char* ApplySetting(int key, const char* value) {
  if (key == KEY_LANGUAGE) {
    // Longer names are cut to what the field holds.
    size_t length = strnlen(value, sizeof settings.language - 1);
    memcpy(settings.language, value, length);
    settings.language[length] = '\0';
    return nullptr;
  }
  int32_t number = 0;
  if (!ReadInteger(value, &number)) return "not a number";
  switch (key) {
    case KEY_SCREENX:
      return SetInRange(&settings.screenx, number, SCREEN_MIN_WIDTH, SCREEN_MAX_SIZE, "outside 320 to 16384");
    case KEY_SCREENY:
      return SetInRange(&settings.screeny, number, SCREEN_MIN_HEIGHT, SCREEN_MAX_SIZE, "outside 240 to 16384");
    case KEY_SCREENBPP:
      return SetInRange(&settings.screenbpp, number, 0, SCREEN_MAX_DEPTH, "outside 0 to 32");
    case KEY_NUMPLAYERS:
      settings.numplayers = number == 2 ? 2 : 1;
      return number == 1 || number == 2 ? nullptr : "not 1 or 2";
    case KEY_MIPMAPPING: return SetFlag(&settings.mipmapping, number);
    case KEY_FULLSCREEN: return SetFlag(&settings.fullscreen, number);
    case KEY_FILTERING: return SetFlag(&settings.filtering, number);
    case KEY_HIGHDETAILS: return SetFlag(&settings.highdetails, number);
    case KEY_GAMMA:
      if (number < 0 || number > GAMMA_MAX_PERCENT) return "outside 0 to 400";
      settings.gamma = static_cast<float>(number) / 100.0f;
      return nullptr;
    case KEY_ASSIGNJOY:
      settings.assignjoy = (number == 1 || number == 2) ? number : 0;
      return number >= 0 && number <= 2 ? nullptr : "not 0, 1 or 2";
    case KEY_44KHZSOUND:
      // On only for 1 exactly.
      settings.sound44khz = number == 1;
      return number == 0 || number == 1 ? nullptr : "not 0 or 1";
    case KEY_ENABLEMUSIC: return SetFlag(&settings.enablemusic, number);
    case KEY_VSYNC: return SetFlag(&settings.vsync, number);
    default: return nullptr;
  }
}

// The percentage written for gamma: rounded, because the float holds p / 100
// only approximately (0.9 x 100 is 89.99...) and truncating it would lower an
// untouched value by one at every save; held inside int range.
int GammaPercent(float gamma) {
  double percent = std::round(static_cast<double>(gamma) * 100.0);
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

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start + 1));
  return lines;
}

// A setting's value as the file holds it ("100" for gamma 1.0).
std::string ValueText(int key) {
  const std::string line = Lines(SettingsText())[static_cast<size_t>(key)];
  const size_t valueStart = 5 + strlen(KEY_NAMES[key]);   // after "set <key> "
  return line.substr(valueStart, line.size() - valueStart - 1);
}

// The tokens of one line, as ReadToken splits them: every byte up to space
// separates, except a zero byte, which stays in its token so that the value
// holding it is refused instead of cut there; a token too long for the
// reader's buffer is cut.
bool Separates(char byte) { return byte != '\0' && static_cast<unsigned char>(byte) <= ' '; }

std::vector<std::string> LineTokens(const std::string& line) {
  std::vector<std::string> tokens;
  for (size_t i = 0; i < line.size();) {
    if (Separates(line[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < line.size() && !Separates(line[i])) ++i;
    tokens.push_back(line.substr(start, std::min(i - start, SETTINGS_TOKEN_SIZE - 1)));
  }
  return tokens;
}

// The file's lines, each with its own end: LF, CR LF and a lone CR all end a
// line (an old editor's file has CRs only). A last line without an end gets LF.
std::vector<std::string> FileLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines.push_back(text.substr(start, i + 1 - start));
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start) + "\n");
  return lines;
}

// A line of a program or an image rather than of text: it holds a control
// byte that no editor writes (tabs, form feeds and line ends are text).
bool NotText(const std::string& line) {
  for (char byte : line) {
    const unsigned char c = static_cast<unsigned char>(byte);
    if ((c < ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') || c == 0x7F) return true;
  }
  return false;
}

// A value as a message shows it: control bytes as \0 or \xNN.
std::string Shown(const std::string& token) {
  std::string shown;
  for (char byte : token) {
    const unsigned char c = static_cast<unsigned char>(byte);
    if (c == 0) {
      shown += "\\0";
    } else if (c < ' ' || c == 0x7F) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\x%02X", c);
      shown += escape;
    } else {
      shown += byte;
    }
  }
  return shown;
}

// One value not taken as the file has it; said once the whole file is read,
// with the value the key finally holds (a later line may set it again).
struct BadValue {
  bool extra;   // a key added after vsync
  int key;
  std::string said;   // "screenx \"abc\" is not a number"
};

// Reads the file's "set" statements into the global settings, over what they
// hold. A line may hold several statements, but a statement never runs on to
// the next line: a key without a value on its line keeps what it held, and the
// next line's key is read as its own. When said is given, each value that
// could not be taken as it stands adds a sentence naming the file, the key and
// the value used instead, and lines that are not text are said once. When
// unknown is given, it receives every text line that sets no key the game
// knows (another version's keys, the user's notes), as it stands, so that a
// save can keep it.
void ParseSettings(const std::vector<uint8_t>& bytes, const char* path, std::string* said,
                   std::vector<std::string>* unknown) {
  std::string text(bytes.begin(), bytes.end());
  // An editor's UTF-8 byte-order mark would otherwise become part of the first token.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::vector<BadValue> bad;
  int notText = 0;
  for (const std::string& line : FileLines(text)) {
    const std::vector<std::string> tokens = LineTokens(line);
    bool known = false;
    for (size_t i = 0; i < tokens.size();) {
      if (tokens[i] != "set" || i + 1 >= tokens.size()) {
        ++i;
        continue;
      }
      const std::string& name = tokens[i + 1];
      const bool hasValue = i + 2 < tokens.size() && tokens[i + 2] != "set";
      const std::string value = hasValue ? tokens[i + 2] : std::string();
      const bool holdsZero = value.find('\0') != std::string::npos;
      const int key = name.find('\0') == std::string::npos ? FindKey(name.c_str()) : -1;
      // An unknown key is dropped alone; its value comes round as a stray token.
      const int extraKey = key < 0 && name.find('\0') == std::string::npos ? FindExtraKey(name.c_str()) : -1;
      if (key < 0 && extraKey < 0) {
        i += 2;
        continue;
      }
      known = true;
      i += hasValue ? 3 : 2;
      const char* why = nullptr;
      if (hasValue && holdsZero) {
        why = "holds a zero byte";   // the key keeps what it held
      } else if (hasValue) {
        why = key >= 0 ? ApplySetting(key, value.c_str()) : ApplyExtraSetting(&settings.extra, extraKey, value.c_str());
      }
      if (hasValue && !why) continue;
      const std::string keyName = key >= 0 ? KEY_NAMES[key] : ExtraKeyName(extraKey);
      const std::string verb = holdsZero ? " " : " is ";
      bad.push_back({key < 0, key >= 0 ? key : extraKey,
                     keyName + (hasValue ? " \"" + Shown(value) + "\"" + verb + why : std::string(" has no value"))});
    }
    if (!LineTokens(line).empty() && !known) {
      if (NotText(line)) {
        ++notText;
      } else if (unknown) {
        unknown->push_back(line);
      }
    }
  }
  // Two actions on one key: neither can have it.
  const std::vector<std::string> shared = ClearSharedKeys(&settings.extra);
  if (!said) return;
  for (const BadValue& value : bad) {
    const std::string used = value.extra ? ExtraValueText(settings.extra, value.key) : ValueText(value.key);
    *said += std::string(path) + ": " + value.said + "; " + used + " is used instead.\n";
  }
  for (const std::string& sentence : shared) *said += std::string(path) + ": " + sentence + ".\n";
  if (notText > 0) {
    *said += std::string(path) + ": " + std::to_string(notText) +
             (notText == 1 ? " line is not text (binary bytes); it is" : " lines are not text (binary bytes); they are") +
             " dropped at the next save.\n";
  }
}

// The file as it stands now, read over the defaults into *onDisk, with its
// lines of unknown keys. False when it is there but cannot be read.
bool ReadCurrentFile(const char* path, Settings* onDisk, bool* exists, std::vector<std::string>* unknown,
                     std::string* problem) {
  std::vector<uint8_t> bytes;
  const FileReadResult result = ReadFileBytes(path, FILE_LIMIT_SETTINGS, &bytes, problem);
  *exists = result != FILE_READ_MISSING;
  if (result != FILE_READ_OK) return result == FILE_READ_MISSING;
  if (const char* encoding = WideTextEncoding(bytes.data(), bytes.size())) {
    *problem = std::string(path) + ": " + encoding + " text, which the settings cannot be; the file is left as it is";
    return false;
  }
  const Settings ours = settings;
  settings = Settings{};
  ParseSettings(bytes, path, nullptr, unknown);
  *onDisk = settings;
  settings = ours;
  return true;
}

// Keys given a value by the user in this run: written at the next save even
// when the value equals the one read at start.
bool settingsChosen[KEY_COUNT] = {};

}  // namespace

void MarkSettingChosen(const char* key) {
  const int index = FindKey(key);
  if (index >= 0) settingsChosen[index] = true;
}

bool LoadSettings(const char* path) {
  settingsKept = false;
  settingsWarnings.clear();
  for (bool& chosen : settingsChosen) chosen = false;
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
  // Read as 8-bit text it would be junk and every value the default: the
  // user's file is said and left alone, as an unreadable one.
  if (const char* encoding = WideTextEncoding(bytes.data(), bytes.size())) {
    settingsKept = true;
    settingsProblem = "Couldn't read the settings file " + std::string(path) + ": it is " + encoding +
                      " text, not the plain 8-bit text the settings are; the defaults are used and the file is left as it is.";
    loadedSettings = settings;
    return false;
  }
  ParseSettings(bytes, path, &settingsWarnings, nullptr);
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

bool SaveSettingsMerged(const char* path, std::string* problem, SaveLock* lock, bool* unguarded) {
  std::string ignored;
  if (!problem) problem = &ignored;
  if (unguarded) *unguarded = false;
  if (settingsKept) {
    *problem = "the file could not be read at start and is left as it is";
    return false;
  }
  std::unique_ptr<SaveLock> ownLock;
  if (!lock) {
    ownLock.reset(new SaveLock(path));
    lock = ownLock.get();
  }
  if (unguarded) *unguarded = !lock->held;
  Settings onDisk;
  bool exists = false;
  std::vector<std::string> unknown;
  if (!ReadCurrentFile(path, &onDisk, &exists, &unknown, problem)) return false;
  const Settings ours = settings;
  std::string text;
  if (!exists) {
    text = SettingsText();
  } else {
    // Line by line, as SettingsText writes them: a key this run chose or
    // changed is ours, every other one is what the file holds now.
    const std::vector<std::string> mine = Lines(SettingsText());
    settings = loadedSettings;
    const std::vector<std::string> loaded = Lines(SettingsText());
    settings = onDisk;
    const std::vector<std::string> current = Lines(SettingsText());
    for (size_t i = 0; i < mine.size(); ++i) {
      const bool chosen = i < static_cast<size_t>(KEY_COUNT) && settingsChosen[i];
      text += chosen || mine[i] != loaded[i] ? mine[i] : current[i];
    }
    // What is now in the file becomes this run's starting point.
    settings = onDisk;
    ParseSettings(std::vector<uint8_t>(text.begin(), text.end()), path, nullptr, nullptr);
    // Lines of keys this version does not know stay as they stand, after ours.
    for (const std::string& line : unknown) text += line;
  }
  if (!WriteFileAtomically(path, text.data(), text.size(), problem)) {
    settings = ours;
    return false;
  }
  loadedSettings = settings;
  return true;
}
