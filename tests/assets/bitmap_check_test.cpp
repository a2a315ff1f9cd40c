// Every bitmap the game reads passes the same header check before SDL's
// reader sees it, the window icon included.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/texture.h"
#include "fixture_files.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector, which the size check of the icon test turns
// into a failure.
std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string IconPath() {
  const char* bin = std::getenv("DUNMARROW_BIN_DIR");
  return bin ? std::string(bin) + "/textures/icons/icon32.bmp" : std::string();
}

TEST(CheckedBitmap, TheWindowIconPassesAndItsDamagedFormsDoNot) {
  const std::string icon = IconPath();
  ASSERT_FALSE(icon.empty()) << "DUNMARROW_BIN_DIR is not set";
  SDL_Surface* read = DecodeCheckedBitmap(icon.c_str());
  ASSERT_NE(read, nullptr) << SDL_GetError();
  EXPECT_EQ(read->w, 32);
  EXPECT_EQ(read->h, 32);
  SDL_FreeSurface(read);

  const std::vector<char> whole = ReadBytes(icon);
  // The file header of 14 bytes and the info header of 40 make 54, so the patches below, the last
  // ending at offset 49, stay inside the headers.
  ASSERT_GT(whole.size(), 54u);
  // Each case takes the first keep bytes of the good icon and then overwrites from offset, low
  // byte first as the format has it: 0xE8, 3 is 232 + 3 * 256 = 1000. Only the first case shortens
  // the file; the others change one header field.
  struct { const char* name; size_t offset; std::vector<char> bytes; size_t keep; } cases[] = {
      {"rows cut off", 0, {}, whole.size() - 100},
      {"run-length compressed", 30, {1, 0, 0, 0}, whole.size()},
      {"pixels said to start past the end", 10, {0, 0, 1, 0}, whole.size()},
      {"a palette of 1000 colours", 46, {static_cast<char>(0xE8), 3, 0, 0}, whole.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> damaged(whole.begin(), whole.begin() + c.keep);
    for (size_t i = 0; i < c.bytes.size(); ++i) damaged[c.offset + i] = c.bytes[i];
    const std::string path = FixturePath("icon_damaged.bmp");
    std::ofstream(path, std::ios::binary).write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
    // SDL keeps its last error, so without this the word found below could stem from the case
    // before.
    SDL_ClearError();
    EXPECT_EQ(DecodeCheckedBitmap(path.c_str()), nullptr);
    EXPECT_NE(std::string(SDL_GetError()).find("damaged"), std::string::npos) << SDL_GetError();
  }
}

// Read from the sources: a bitmap loaded past the check would fail here.
TEST(CheckedBitmap, NoGameSourceHandsABitmapToSdlUnchecked) {
  const char* source = std::getenv("DUNMARROW_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "DUNMARROW_SOURCE_DIR is not set";
  const fs::path root = source;
  const fs::path checker = root / "assets" / "texture.cpp";
  int scanned = 0;
  for (const char* folder : {"actors", "app", "assets", "configurator", "flow", "platform", "scene", "settings", "world"}) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
      // The file that holds the check may call SDL's reader; equivalent compares the files
      // themselves, not the spelling of their paths.
      if (!entry.is_regular_file() || fs::equivalent(entry.path(), checker)) continue;
      const std::string extension = entry.path().extension().string();
      if (extension != ".cpp" && extension != ".h") continue;
      ++scanned;
      const std::vector<char> text = ReadBytes(entry.path().string());
      // A plain text search: it also catches SDL_LoadBMP_RW, and a mere mention in a comment fails
      // as well.
      EXPECT_EQ(std::string(text.begin(), text.end()).find("SDL_LoadBMP"), std::string::npos)
          << fs::relative(entry.path(), root).string() << " reads a bitmap without the header check";
    }
  }
  // Folders with hardly a source in them would otherwise pass without a single comparison.
  EXPECT_GT(scanned, 30);
}

}  // namespace
