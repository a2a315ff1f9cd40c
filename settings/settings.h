// The options file shared by the game and the configurator.
#pragma once

#include <cstdint>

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
};

extern Settings settings;
// Chosen once by FindSettingsPath; a malloc'd string owned by the program that chose it.
extern char* settingsPath;

// The settings file's path in the user's configuration folder, or the bare
// file name when that folder cannot be had. Never fails; free() the result.
char* FindSettingsPath();
// False only when the file cannot be opened; the defaults then stay.
bool LoadSettings(const char* path);
// False when the file cannot be written; the previous file is then left intact.
bool SaveSettings(const char* path);
