// The options file shared by the game and the configurator.
#pragma once

#include <cstdint>
#include <string>

#include "settings/player_keys.h"

constexpr const char* SETTINGS_FILE_NAME = "Dunmarrow.cfg";
constexpr int SETTINGS_LANGUAGE_SIZE = 32;   // bytes, at most 31 characters

// Lives for the whole run; defaults until LoadSettings, written back at exit.
struct Settings {
  char language[SETTINGS_LANGUAGE_SIZE] = "English";
  int32_t screenx = 640;      // pixels
  int32_t screeny = 480;      // pixels
  int32_t screenbpp = 0;      // bits per pixel; 0 = the desktop's depth
  int32_t numplayers = 1;     // 1 or 2
  bool mipmapping = true;
  bool fullscreen = true;
  bool filtering = true;
  bool highdetails = true;    // blended passes on
  float gamma = 1.0f;         // colour scale of texture uploads; the file holds a percentage
  int32_t assignjoy = 0;      // 0 none, 1 player 1, 2 player 2
  bool sound44khz = true;     // file key "44khzsound"
  bool enablemusic = true;
  bool vsync = true;          // swap interval 1: frames paced by the display
  ExtraSettings extra;        // keys added after vsync (settings/player_keys.h)
};

extern Settings settings;
// Chosen once by FindSettingsPath; a malloc'd string owned by the program that
// chose it; null when the user has no usable settings folder.
extern char* settingsPath;
// Set by LoadSettings when the file is there but cannot be read (permissions,
// not a regular file, too large): this run must not overwrite it.
extern bool settingsKept;
// Why the settings are not the usual file's (no folder, an unreadable file),
// a whole sentence naming the file; empty when all is well.
extern std::string settingsProblem;
// What LoadSettings could not take as the file has it (a key without a value,
// a value that is not a number or is out of range): one sentence a line, each
// naming the file, the key and the value used instead; empty when all is well.
extern std::string settingsWarnings;
// The settings as LoadSettings found them: a merged save writes back only what differs.
extern Settings loadedSettings;

// The settings file's path in the user's configuration folder; null (and
// settingsProblem says why) when that folder cannot be had. free() the result.
char* FindSettingsPath();
// False when the file cannot be read; the defaults then stay, and settingsKept
// tells a file that is there from a missing one.
bool LoadSettings(const char* path);
// The file's text for the current settings.
std::string SettingsText();
// Writes the current settings whole. False when the file cannot be written;
// the previous file is then left intact.
bool SaveSettings(const char* path);
// The user gave key (a file key, "numplayers") a value in this run: the next
// merged save writes it even when it equals the value read at start.
void MarkSettingChosen(const char* key);
// Under the save lock, re-reads the file and writes back the keys this run
// chose or changed since LoadSettings, keeping every other key as the file
// holds it now (another program may have changed it meanwhile), and the lines
// of keys it does not know as they stand. False, writing nothing, when the
// file was kept or cannot be read or written; problem then says why. With
// lock, that lock (held by the caller) guards the save instead of a bounded
// wait of its own; unguarded, when given, tells whether the save went on
// without the lock.
struct SaveLock;
bool SaveSettingsMerged(const char* path, std::string* problem = nullptr, SaveLock* lock = nullptr,
                        bool* unguarded = nullptr);
