// The contact-sheet renderer runs on the generated data in a real window and
// draws a sheet with something on it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Runs the renderer. Under the sanitizer build its leak check stays off: the
// X11 and GL libraries keep allocations past the window's end, some in a
// driver already unloaded at exit, where no suppression can name them.
int RunReview(const std::string& arguments) {
  std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ") + DUNMARROW_REVIEW_PROGRAM + " " + arguments;
  return std::system(command.c_str());
}

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Pixels of an RGB PNG whose deflate stream holds stored blocks only, as the
// renderer writes them; empty when the file is anything else.
std::vector<uint8_t> ReadStoredPng(const std::string& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> z;
  if (file.size() < 8 || file[1] != 'P' || file[2] != 'N' || file[3] != 'G') return {};
  for (size_t at = 8; at + 12 <= file.size();) {
    uint32_t length = Be32(file, at);
    std::string type(file.begin() + at + 4, file.begin() + at + 8);
    if (at + 12 + length > file.size()) return {};
    if (type == "IHDR") {
      width = static_cast<int>(Be32(file, at + 8));
      height = static_cast<int>(Be32(file, at + 12));
    } else if (type == "IDAT") {
      z.insert(z.end(), file.begin() + at + 8, file.begin() + at + 8 + length);
    }
    at += 12 + length;
  }
  std::vector<uint8_t> raw;
  for (size_t at = 2; at + 5 <= z.size();) {
    bool last = z[at] & 1;
    size_t n = z[at + 1] | (z[at + 2] << 8);
    if (at + 5 + n > z.size()) return {};
    raw.insert(raw.end(), z.begin() + at + 5, z.begin() + at + 5 + n);
    at += 5 + n;
    if (last) break;
  }
  std::vector<uint8_t> rgb;
  const size_t row = static_cast<size_t>(width) * 3;
  if (width <= 0 || height <= 0 || raw.size() != (row + 1) * height) return {};
  for (int y = 0; y < height; ++y) rgb.insert(rgb.end(), raw.begin() + y * (row + 1) + 1, raw.begin() + (y + 1) * (row + 1));
  return rgb;
}

TEST(CastReview, RendersAContactSheetOfTheGeneratedCast) {
  const char* bin = std::getenv("DUNMARROW_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  char folder[] = "/tmp/dunmarrow-review-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string arguments = std::string("--data '") + bin + "' --out " + folder + " --only knight-1 --cell 80x100 > /dev/null";
  ASSERT_EQ(RunReview(arguments), 0) << arguments;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb = ReadStoredPng(std::string(folder) + "/knight-1.png", width, height);
  // Six columns, one row per knight animation.
  EXPECT_EQ(width, 6 * 82 + 2);
  EXPECT_EQ(height, 10 * 102 + 2);
  ASSERT_FALSE(rgb.empty());
  // A drawn knight brings many colours; a blank or failed render has a handful.
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) colours.insert((rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]);
  EXPECT_GT(colours.size(), 200u);
  std::remove((std::string(folder) + "/knight-1.png").c_str());
  rmdir(folder);
}

TEST(CastReview, RefusesAMissingDataFolder) {
  EXPECT_NE(RunReview("--data /nonexistent --out /tmp --only hero1 > /dev/null 2>&1"), 0);
  EXPECT_NE(RunReview("> /dev/null 2>&1"), 0);   // no --data
}

}  // namespace
