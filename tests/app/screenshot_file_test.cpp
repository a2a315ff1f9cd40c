// Screenshot files on a disk that fills up: simulated in a child process with
// a file size limit (SIGXFSZ ignored, so writes past it fail with EFBIG the
// way they fail with ENOSPC on a full disk). The file is whole or absent.
#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

#include "app/screenshot.h"

namespace fs = std::filesystem;

namespace {

constexpr int SIDE = 64;   // pixels: 12 342 bytes as a bitmap

SDL_Surface* TestPicture() {
  SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, SIDE, SIDE, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
  if (!picture) return nullptr;
  for (int y = 0; y < SIDE; ++y) {
    unsigned char* row = static_cast<unsigned char*>(picture->pixels) + y * picture->pitch;
    for (int x = 0; x < SIDE * 3; ++x) row[x] = static_cast<unsigned char>(x * 7 + y * 13);
  }
  return picture;
}

// Saves in a child whose files may not grow past limit bytes (negative: no
// limit); the child's exit code says whether the save reported success.
bool SaveWithLimit(const std::string& path, long limit) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    if (limit >= 0) {
      const struct rlimit size = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(3);
    }
    SDL_Surface* picture = TestPicture();
    if (!picture) _exit(4);
    const bool saved = SaveScreenshotBitmap(picture, path);
    SDL_FreeSurface(picture);
    _exit(saved ? 0 : 1);
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_LE(WEXITSTATUS(status), 1) << "the child could not set up";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ScreenshotFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dm_screenshot_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }
  std::string folder;
};

TEST_F(ScreenshotFile, AFullDiskLeavesNoCutOrEmptyPicture) {
  struct { const char* name; long limit; } cases[] = {
      {"not a byte fits", 0},
      {"the header fits, the rows do not", 1000},
      {"all but the last row fits", 12342 - 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/screenshot0000.bmp";
    EXPECT_FALSE(SaveWithLimit(path, c.limit));
    EXPECT_TRUE(fs::is_empty(folder)) << "left in the folder: " << fs::directory_iterator(folder)->path();
  }
}

TEST_F(ScreenshotFile, AWholeSaveReadsBackAndAFailedOneKeepsTheOldFile) {
  const std::string path = folder + "/screenshot0000.bmp";
  ASSERT_TRUE(SaveWithLimit(path, -1));
  ASSERT_EQ(fs::file_size(path), 12342u);
  SDL_Surface* read = SDL_LoadBMP(path.c_str());
  ASSERT_NE(read, nullptr) << SDL_GetError();
  SDL_Surface* picture = TestPicture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(read->w, SIDE);
  EXPECT_EQ(read->h, SIDE);
  // SDL reads 24-bit bitmaps as blue, green, red bytes.
  int differing = 0;
  for (int y = 0; y < SIDE; ++y) {
    const unsigned char* want = static_cast<unsigned char*>(picture->pixels) + y * picture->pitch;
    const unsigned char* got = static_cast<unsigned char*>(read->pixels) + y * read->pitch;
    for (int x = 0; x < SIDE; ++x)
      differing += want[3 * x] != got[3 * x + 2] || want[3 * x + 1] != got[3 * x + 1] || want[3 * x + 2] != got[3 * x];
  }
  EXPECT_EQ(differing, 0);
  SDL_FreeSurface(read);
  SDL_FreeSurface(picture);
  // A save that fails over an earlier file of the same name leaves it whole.
  EXPECT_FALSE(SaveWithLimit(path, 1000));
  EXPECT_EQ(fs::file_size(path), 12342u);
  EXPECT_FALSE(fs::exists(path + ".partial"));
}

// A run numbers on from the highest picture already in the folder; only
// names the game writes count.
TEST_F(ScreenshotFile, NumberingGoesOnFromTheHighestPresent) {
  struct Case {
    std::vector<std::string> present;
    int next;
  };
  const Case cases[] = {
      {{}, 0},
      {{"screenshot0000.bmp"}, 1},
      {{"screenshot0003.bmp", "screenshot0041.bmp", "screenshot0007.bmp"}, 42},
      {{"screenshot12345.bmp"}, 12346},
      {{"screenshot0005.bmp", "screenshot0099.bmp.partial", "Screenshot0200.bmp", "screenshot12.bmp",
        "screenshot0300.BMP", "screenshotabcd.bmp", "screenshot0400.bmp~", "screenshot1234567890.bmp"},
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.present.empty() ? "empty" : c.present[0]);
    fs::remove_all(folder);
    fs::create_directory(folder);
    for (const std::string& name : c.present) std::ofstream(folder + "/" + name) << "x";
    EXPECT_EQ(NextScreenshotNumber(folder), c.next);
  }
  EXPECT_EQ(NextScreenshotNumber(folder + "/missing"), 0);
}

TEST_F(ScreenshotFile, AFailedSaveSaysWhy) {
  SDL_Surface* picture = TestPicture();
  ASSERT_NE(picture, nullptr);
  std::string problem;
  EXPECT_FALSE(SaveScreenshotBitmap(picture, folder + "/gone/screenshot0000.bmp", &problem));
  EXPECT_EQ(problem, "No such file or directory");
  SDL_FreeSurface(picture);
}

}  // namespace
