// The real game in a window under Xvfb: started from the menu with its keys,
// stage 1 and a night stage photographed with F12, and a minute of frames of
// play watched for GL errors. Mesa reports every GL error on stderr when
// MESA_DEBUG is set, so the game needs no checking code of its own for this.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "content/writers/writers.h"
#include "tests/program/game_process.h"
#include "tests/program/stage_edit.h"

namespace fs = std::filesystem;

namespace {

// The game and its data folder, copied so that a test may rename its stages.
std::string CopyGame(const std::string& to) {
  const std::string bin = BinFolder();
  fs::create_directories(to);
  fs::copy_file(bin + "/Dunmarrow", to + "/Dunmarrow");
  for (const char* folder : {"texts", "models", "textures", "sounds", "music", "maps"}) {
    CopyFolder(bin + "/" + folder, to + "/" + folder);
  }
  return to;
}

bool WaitForFile(const std::string& path, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!FileExists(path) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Give the writer a moment to finish the file.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return FileExists(path);
}

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000))); }

struct PictureStats {
  int width = 0, height = 0;
  size_t colours = 0;      // distinct colours
  double meanBrightness = 0.0;   // 0..255
};

PictureStats Measure(const std::string& path) {
  PictureStats stats;
  SDL_Surface* picture = SDL_LoadBMP(path.c_str());
  if (!picture) return stats;
  stats.width = picture->w;
  stats.height = picture->h;
  std::set<Uint32> colours;
  double sum = 0.0;
  for (int y = 0; y < picture->h; ++y) {
    const Uint8* row = static_cast<const Uint8*>(picture->pixels) + y * picture->pitch;
    for (int x = 0; x < picture->w; ++x) {
      const Uint8* p = row + x * picture->format->BytesPerPixel;
      colours.insert(p[0] | (p[1] << 8) | (p[2] << 16));
      sum += (p[0] + p[1] + p[2]) / 3.0;
    }
  }
  stats.colours = colours.size();
  stats.meanBrightness = sum / (static_cast<double>(picture->w) * picture->h);
  SDL_FreeSurface(picture);
  return stats;
}

// Mean red, green and blue of the rows top..bottom (from the top) of a picture.
struct Colour {
  double r = 0, g = 0, b = 0;
};
Colour BandMean(const std::string& path, int top, int bottom) {
  Colour mean;
  SDL_Surface* picture = SDL_LoadBMP(path.c_str());
  if (!picture) return mean;
  long count = 0;
  for (int y = top; y < bottom && y < picture->h; ++y) {
    for (int x = 0; x < picture->w; ++x) {
      const Uint8* p = static_cast<const Uint8*>(picture->pixels) + y * picture->pitch + x * 3;
      Uint8 r, g, b;
      SDL_GetRGB(p[0] | (p[1] << 8) | (p[2] << 16), picture->format, &r, &g, &b);
      mean.r += r;
      mean.g += g;
      mean.b += b;
      ++count;
    }
  }
  SDL_FreeSurface(picture);
  if (count > 0) {
    mean.r /= count;
    mean.g /= count;
    mean.b /= count;
  }
  return mean;
}

struct PlayRun {
  ScratchFolder scratch;
  GameRun game;
  std::string bin;
  std::string window;
  PlayRun() {
    bin = CopyGame(scratch.path + "/bin");
    game.program = bin + "/Dunmarrow";
    game.home = scratch.path;
    game.startFolder = scratch.path;
    game.extraEnvironment = {"MESA_DEBUG=1"};
    game.WriteSettings();
  }
  // From the program's start to the opening phase of stage 1.
  void StartGame() {
    game.Start();
    window = game.WaitForWindow();
    ASSERT_FALSE(window.empty()) << game.Stderr();
    // Keys count on the main page only once the menu has faded in (1 s), and
    // the software renderer is slow to load the title scene.
    Sleep(6.0);
    ASSERT_TRUE(game.SendKeys(window, {"F1"}));
    Sleep(1.5);   // the page's cross-fade
    ASSERT_TRUE(game.SendKeys(window, {"Return"}));
    // The menu fades out for 1 s, the stage loads and fades in for 1 s.
    Sleep(5.0);
    ASSERT_TRUE(game.Running()) << game.Stderr();
  }
  void Screenshot(const std::string& name) {
    const std::string path = bin + "/screenshot0000.bmp";
    ASSERT_TRUE(game.SendKeys(window, {"F12"}));
    ASSERT_TRUE(WaitForFile(path, 30)) << game.Stderr();
    fs::copy_file(path, std::string(FLOW_SHOT_DIR) + "/" + name, fs::copy_options::overwrite_existing);
    fs::remove(path);
  }
  void Quit() {
    ASSERT_TRUE(game.SendKeys(window, {"alt+F4"}));
    ASSERT_TRUE(game.WaitForExit());
    EXPECT_EQ(game.exitCode, 0) << game.Stderr();
  }
};

TEST(PlayProgram, StageOneShowsItsTerrainAndAMinuteOfPlayRaisesNoGlError) {
  PlayRun run;
  // A quit game counts only the damage dealt, which a standing hero may not
  // have: every row of this table is one that any game beats.
  const char defaultDate[] = "2003-11-14 22:00:00";
  std::string highScores = run.game.SettingsPath();
  highScores.replace(highScores.size() - 3, 3, "his");
  {
    std::string bytes;
    for (int row = 0; row < 8; ++row)
      bytes += std::string("\x18\xFC\xFF\xFF\x18\xFC\xFF\xFF", 8) + defaultDate + defaultDate;   // -1000 twice
    std::ofstream(highScores, std::ios::binary) << bytes;
  }
  ASSERT_NO_FATAL_FAILURE(run.StartGame());
  ASSERT_NO_FATAL_FAILURE(run.Screenshot("stage1.bmp"));
  const PictureStats stats = Measure(std::string(FLOW_SHOT_DIR) + "/stage1.bmp");
  EXPECT_EQ(stats.width, 640);
  EXPECT_EQ(stats.height, 480);
  // Textured, lit terrain and figures: many colours, and faded in, not black.
  EXPECT_GT(stats.colours, 500u);
  EXPECT_GT(stats.meanBrightness, 20.0);
  const Colour wall = BandMean(std::string(FLOW_SHOT_DIR) + "/stage1.bmp", 0, 60);
  EXPECT_GT(wall.b, 0.7 * wall.r);   // daylight: no yellow cast
  for (int second = 0; second < 60 && run.game.Running(); ++second) Sleep(1.0);
  ASSERT_TRUE(run.game.Running()) << run.game.Stderr();
  // Abandoned, back on the menu; leaving the program stores the high scores,
  // which it does only after a game was really played.
  ASSERT_TRUE(run.game.SendKeys(run.window, {"Escape", "Escape"}));
  Sleep(3.0);
  ASSERT_NO_FATAL_FAILURE(run.Quit());
  const std::string scores = ReadWholeFile(highScores);
  ASSERT_EQ(scores.size(), 368u);
  EXPECT_NE(scores.compare(8, 19, defaultDate), 0) << "the game's row, made now, tops the one-player table";
  const std::string errors = run.game.Stderr();
  EXPECT_EQ(errors.find("Mesa: User error"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("GL_INVALID"), std::string::npos) << errors;
}

TEST(PlayProgram, NightStageIsDrawnWithTheHeroLamp) {
  PlayRun run;
  // Stages 1 and 2 without enemies end as soon as they are in play, so the
  // game reaches stage 3 and its night lighting within seconds.
  for (int number : {1, 2}) {
    const std::string path = run.bin + "/maps/stage" + std::to_string(number) + ".dnmx";
    ASSERT_TRUE(WriteStageWithoutEnemies(path, path + ".tmp"));
    fs::rename(path + ".tmp", path);
  }
  ASSERT_NO_FATAL_FAILURE(run.StartGame());
  Sleep(6.0);   // two fade-ins and two fade-outs of a second each, and the loads
  ASSERT_NO_FATAL_FAILURE(run.Screenshot("stage3.bmp"));
  const PictureStats stats = Measure(std::string(FLOW_SHOT_DIR) + "/stage3.bmp");
  EXPECT_GT(stats.colours, 500u);
  EXPECT_GT(stats.meanBrightness, 5.0);
  // The grey wall at the top faces the heroes' yellow lamp; by day it is grey.
  const Colour wall = BandMean(std::string(FLOW_SHOT_DIR) + "/stage3.bmp", 0, 60);
  EXPECT_LT(wall.b, 0.6 * wall.r);
  EXPECT_LT(wall.b, 0.6 * wall.g);
  ASSERT_NO_FATAL_FAILURE(run.Quit());
  const std::string errors = run.game.Stderr();
  EXPECT_EQ(errors.find("Mesa: User error"), std::string::npos) << errors;
}

}  // namespace
