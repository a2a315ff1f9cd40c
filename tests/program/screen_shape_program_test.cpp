// The real game in windows wider and taller than 4:3: its screenshots of the
// title scene and of play hold the whole window, the picture in the centred
// 4:3 area and black bars around it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/program/game_process.h"

namespace {

struct Shape {
  int w, h;
  int side, top;   // the bars' widths: left and right, above and below
};

bool WaitForFile(const std::string& path, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!FileExists(path) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The game writes the file at once; give the write a moment to end.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return FileExists(path);
}

bool Black(SDL_Surface* picture, int x, int y) {
  const Uint8* p = static_cast<const Uint8*>(picture->pixels) + y * picture->pitch + x * 3;
  return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

void CheckBars(const std::string& path, const Shape& shape) {
  SCOPED_TRACE(path);
  SDL_Surface* picture = SDL_LoadBMP(path.c_str());
  ASSERT_NE(picture, nullptr) << SDL_GetError();
  ASSERT_EQ(picture->format->BitsPerPixel, 24);
  EXPECT_EQ(picture->w, shape.w);
  EXPECT_EQ(picture->h, shape.h);
  const int x0 = shape.side, x1 = shape.w - shape.side, y0 = shape.top, y1 = shape.h - shape.top;
  int litBar = 0, blackEdge = 0;
  for (int y = 0; y < picture->h; ++y) {
    for (int x = 0; x < picture->w; ++x) {
      const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
      if (!inside && !Black(picture, x, y)) ++litBar;
      // The picture's outermost columns and rows: scene, so it reaches the bars.
      const bool edge = inside && (x == x0 || x == x1 - 1 || y == y0 || y == y1 - 1);
      if (edge && Black(picture, x, y)) ++blackEdge;
    }
  }
  EXPECT_EQ(litBar, 0);
  EXPECT_LT(blackEdge, (x1 - x0 + y1 - y0) * 2 / 10);
  SDL_FreeSurface(picture);
}

void PlayInWindowOf(const Shape& shape) {
  ScratchFolder scratch;
  const std::string bin = CopyOfTheGame(scratch.path);
  GameRun game;
  game.program = bin + "/Dunmarrow";
  game.home = scratch.path;
  game.startFolder = scratch.path;
  game.width = shape.w;
  game.height = shape.h;
  game.WriteSettings();
  const std::string menuShot = bin + "/screenshot0000.bmp", stageShot = bin + "/screenshot0001.bmp";
  game.Start();
  const std::string window = game.WaitForWindow();
  ASSERT_FALSE(window.empty()) << game.Stderr();
  std::this_thread::sleep_for(std::chrono::seconds(3));   // the menu has faded in
  ASSERT_TRUE(game.SendKeys(window, {"F12"}));
  ASSERT_TRUE(WaitForFile(menuShot, 20));
  // F1 twice starts a game; Space skips the stage's title.
  ASSERT_TRUE(game.SendKeys(window, {"F1"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(game.SendKeys(window, {"F1"}));
  std::this_thread::sleep_for(std::chrono::seconds(4));
  ASSERT_TRUE(game.SendKeys(window, {"space"}));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(game.SendKeys(window, {"F12"}));
  ASSERT_TRUE(WaitForFile(stageShot, 20));
  ASSERT_TRUE(game.SendKeys(window, {"alt+F4"}));
  ASSERT_TRUE(game.WaitForExit());
  EXPECT_EQ(game.exitCode, 0) << game.Stderr();
  CheckBars(menuShot, shape);
  CheckBars(stageShot, shape);
}

TEST(Program, WideWindowHasBarsBesideThePicture) { PlayInWindowOf({1280, 720, 160, 0}); }

TEST(Program, TallWindowHasBarsAboveAndBelowThePicture) { PlayInWindowOf({1280, 1024, 0, 32}); }

}  // namespace
