/*
 * Locates, reads and decodes generated content for the tests, and runs the generator as a shell
 * command. LanguageEntries takes its path from DataFolder and reads through ReadFileText and
 * ReadFileBytes, so an unreadable language file ends as an empty list. A bitmap that fails to load
 * comes back with loaded false and no pixels, so callers check that before indexing.
 */
#include "tests/content/data_folder.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

std::string DataFolder() {
  const char* folder = std::getenv("DUNMARROW_BIN_DIR");
  // A variable set to an empty string counts as unset and gives the compiled-in folder.
  return folder && *folder ? folder : DUNMARROW_DATA_FOLDER;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string ReadFileText(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

Bitmap LoadBitmap(const std::string& path) {
  Bitmap bitmap;
  SDL_Surface* surface = SDL_LoadBMP(path.c_str());
  if (!surface) return bitmap;
  bitmap.loaded = true;
  bitmap.width = surface->w;
  bitmap.height = surface->h;
  bitmap.bitsPerPixel = surface->format->BitsPerPixel;
  const int bytesPerPixel = surface->format->BytesPerPixel;
  SDL_LockSurface(surface);
  for (int y = 0; y < surface->h; ++y) {
    // Rows may be padded, so step by pitch: 18 pixels of 3 bytes take 54 bytes but a 56-byte row.
    // The copy drops the padding, as Index and Rgb compute offsets from width alone.
    const uint8_t* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
    for (int x = 0; x < surface->w; ++x) {
      const uint8_t* pixel = row + x * bytesPerPixel;
      if (bytesPerPixel == 1) {
        bitmap.pixels.push_back(pixel[0]);
      } else {
        // SDL delivers 24-bit bitmaps as blue, green, red.
        bitmap.pixels.push_back(pixel[2]);
        bitmap.pixels.push_back(pixel[1]);
        bitmap.pixels.push_back(pixel[0]);
      }
    }
  }
  SDL_UnlockSurface(surface);
  SDL_FreeSurface(surface);
  return bitmap;
}

std::string MakeTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dunmarrow-content-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the pattern must be a writable string.
  char* made = mkdtemp(pattern.data());
  return made ? std::string(made) : std::string();
}

int RunGenerator(const std::string& sourceDir, const std::string& outputDir) {
  const std::string command = std::string("'") + DUNMARROW_CONTENT_TOOL + "' '" + sourceDir + "' '" + outputDir +
                              "' > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  // A generator killed by a signal has no exit code and gives -1, which still differs from
  // success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> LanguageEntries(const std::string& language) {
  const std::string text = ReadFileText(DataFolder() + "/texts/" + language + ".lng");
  std::vector<std::string> entries;
  std::string line;
  for (char ch : text) {
    if (ch == '\n') {
      if (!line.empty()) entries.push_back(line);
      line.clear();
    } else {
      line.push_back(ch);
    }
  }
  // Keeps a last line without a line feed: "A\n\nB" gives A and B.
  if (!line.empty()) entries.push_back(line);
  return entries;
}
