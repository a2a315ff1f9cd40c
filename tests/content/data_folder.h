// Access to the generated data folder for the content tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The folder beside the programs (DUNMARROW_BIN_DIR).
std::string DataFolder();
// The file's bytes; empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);

// A bitmap as the game's decoder (SDL_LoadBMP) delivers it.
struct Bitmap {
  bool loaded = false;
  int width = 0, height = 0;
  int bitsPerPixel = 0;
  std::vector<uint8_t> pixels;   // top row first; 3 bytes red, green, blue or 1 byte raw index
  uint8_t Index(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  const uint8_t* Rgb(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 3]; }
};
Bitmap LoadBitmap(const std::string& path);

// A fresh empty folder under the system's temporary folder.
std::string MakeTempFolder();
// Runs the generator; its exit status.
int RunGenerator(const std::string& sourceDir, const std::string& outputDir);

// The lines of a language file (split at line feeds, empty lines dropped).
std::vector<std::string> LanguageEntries(const std::string& language);
