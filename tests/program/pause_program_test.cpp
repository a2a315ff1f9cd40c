// A paused game in the real window: drawn once and then left on screen (no
// frame drawn or swapped while nothing changes), so what the window shows is
// read straight from the X server, not from a screenshot, which would draw a
// fresh frame. The kept picture must stay the paused picture, come back when
// the window is uncovered, and Space must still end the pause.
#include <gtest/gtest.h>
// After the test framework, whose names X's macros (None, Bool) would take.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/program/game_process.h"
#include "tests/program/x_server.h"

extern char** environ;

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;

struct Picture {
  std::vector<uint32_t> pixels;   // 0xRRGGBB, rows from the top
  bool Empty() const { return pixels.empty(); }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * WIDTH + x]; }
};

// The window's pixels as the X server holds them now.
Picture Shown(const std::string& window) {
  Picture picture;
  Display* display = XOpenDisplay(OwnDisplay().c_str());
  if (!display) return picture;
  const Window id = std::strtoul(window.c_str(), nullptr, 10);
  XImage* image = XGetImage(display, id, 0, 0, WIDTH, HEIGHT, AllPlanes, ZPixmap);
  if (image) {
    picture.pixels.resize(static_cast<size_t>(WIDTH) * HEIGHT);
    for (int y = 0; y < HEIGHT; ++y) {
      for (int x = 0; x < WIDTH; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        const auto channel = [p](unsigned long mask) {
          int shift = 0;
          while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
          }
          return static_cast<uint32_t>((p >> shift) & mask) & 0xff;
        };
        picture.pixels[static_cast<size_t>(y) * WIDTH + x] =
            channel(image->red_mask) << 16 | channel(image->green_mask) << 8 | channel(image->blue_mask);
      }
    }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return picture;
}

// The pause line of the heads-up display: large pale gold text across the
// middle, on a dark band.
int PauseText(const Picture& picture) {
  if (picture.Empty()) return 0;
  int count = 0;
  for (int y = 330; y < 370; ++y) {
    for (int x = 60; x < 580; ++x) {
      const uint32_t p = picture.At(x, y);
      const int r = p >> 16 & 0xff, g = p >> 8 & 0xff, b = p & 0xff;
      count += r > 200 && g > 160 && b > 80 && b < 170 && r - b > 60;
    }
  }
  return count;
}

// Hero 1's life bar: a red column at the right edge, shown only in a stage.
int LifeBar(const Picture& picture) {
  if (picture.Empty()) return 0;
  int count = 0;
  for (int y = 20; y < 350; ++y) {
    for (int x = 612; x < 634; ++x) {
      const uint32_t p = picture.At(x, y);
      count += (p >> 16 & 0xff) > 180 && (p >> 8 & 0xff) < 140 && (p & 0xff) < 90;
    }
  }
  return count;
}

// Pixels that are not near black: the menu or the stage is showing.
int Bright(const Picture& picture) {
  int count = 0;
  for (uint32_t p : picture.pixels) count += (p >> 16 & 0xff) + (p >> 8 & 0xff) + (p & 0xff) > 60;
  return count;
}

// Pixels that differ, outside the go-on arrow: it blinks on the drawing's
// own clock, so a frame drawn anew (uncovered, after the quit prompt) may
// catch it in the other phase than the first paused frame did.
int Differing(const Picture& a, const Picture& b) {
  int count = 0;
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      const bool arrow = x >= 505 && x < 615 && y >= 165 && y < 255;
      count += !arrow && a.At(x, y) != b.At(x, y);
    }
  }
  return count;
}

// With DUNMARROW_TEST_PICTURES set to a folder, each picture is kept there
// (PPM) to be looked at.
void Keep(const Picture& picture, const std::string& name) {
  const char* folder = std::getenv("DUNMARROW_TEST_PICTURES");
  if (!folder || !*folder || picture.Empty()) return;
  FILE* file = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
  if (!file) return;
  std::fprintf(file, "P6\n%d %d\n255\n", WIDTH, HEIGHT);
  for (uint32_t p : picture.pixels) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                  static_cast<unsigned char>(p)};
    std::fwrite(rgb, 1, 3, file);
  }
  std::fclose(file);
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Polls the window until the test holds, for at most the time given: the
// answers are awaited, never timed.
template <typename Test>
Picture ShownOnce(const std::string& window, Test test, int timeoutMs = 15000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  Picture picture = Shown(window);
  while (!picture.Empty() && !test(picture) && std::chrono::steady_clock::now() < deadline) {
    Sleep(50);
    picture = Shown(window);
  }
  return picture;
}

TEST(PausedGame, KeepsItsPictureWithoutRedrawingAndSpaceEndsThePause) {
  ScratchFolder scratch;
  GameRun game;
  game.program = BinFolder() + "/Dunmarrow";
  game.home = scratch.path;
  game.startFolder = scratch.path;
  game.WriteSettings();
  game.Start();
  const std::string window = game.WaitForWindow();
  ASSERT_FALSE(window.empty()) << game.Stderr();
  // Every step is awaited on the window's pixels, never on the clock alone.
  const Picture menu = ShownOnce(window, [](const Picture& p) { return Bright(p) > WIDTH * HEIGHT / 4; }, 60000);
  ASSERT_GT(Bright(menu), WIDTH * HEIGHT / 4) << "no menu within 60 s";
  // F1 opens the start page and F1 there starts the game; pressed again
  // until hero 1's life bar shows, in case a press landed between pages.
  Picture playing = menu;
  for (int press = 0; press < 10 && LifeBar(playing) < 300; ++press) {
    ASSERT_TRUE(game.SendKeys(window, {"F1"}));
    playing = ShownOnce(window, [](const Picture& p) { return LifeBar(p) >= 300; }, 3000);
  }
  ASSERT_GE(LifeBar(playing), 300) << "no game started";
  // Space during the stage's fade-in or opening ends them; in play it pauses.
  Picture paused;
  for (int press = 0; press < 8 && PauseText(paused) <= 200; ++press) {
    ASSERT_TRUE(game.SendKeys(window, {"space"}));
    paused = ShownOnce(window, [](const Picture& p) { return PauseText(p) > 200; }, 8000);
    ASSERT_FALSE(paused.Empty());
  }
  ASSERT_FALSE(paused.Empty());
  ASSERT_GT(PauseText(paused), 200) << "no pause line after eight presses of Space";
  // Nothing moves while paused: seconds later the window shows the same pixels.
  Sleep(2500);
  const Picture later = Shown(window);
  ASSERT_FALSE(later.Empty());
  EXPECT_EQ(Differing(paused, later), 0);
  Keep(paused, "paused");

  // Escape asks whether to quit: the prompt shows at once, and when it runs
  // out (2 s) the paused picture is back.
  ASSERT_TRUE(game.SendKeys(window, {"Escape"}));
  const Picture asking = ShownOnce(window, [&](const Picture& p) { return Differing(paused, p) > 500; });
  EXPECT_GT(Differing(paused, asking), 500) << "no quit prompt within 15 s";
  Keep(asking, "quit_prompt");
  const Picture pausedAgain = ShownOnce(window, [&](const Picture& p) { return Differing(paused, p) == 0; });
  EXPECT_EQ(Differing(paused, pausedAgain), 0) << "the quit prompt's picture stayed";

  // Another window over the game, then gone: the game draws the part it
  // got back, and the whole picture is the paused one again.
  const char* argv[] = {"xmessage", "-geometry", "400x300+40+40", "-title", "dm-cover", "cover", nullptr};
  pid_t cover = -1;
  ASSERT_EQ(0, posix_spawnp(&cover, "xmessage", nullptr, nullptr, const_cast<char**>(argv), environ));
  const Picture covered = ShownOnce(window, [&](const Picture& p) { return Differing(paused, p) > 10000; });
  kill(cover, SIGTERM);
  waitpid(cover, nullptr, 0);
  EXPECT_GT(Differing(paused, covered), 10000) << "the cover never showed in the window's pixels";
  Keep(covered, "covered");
  const Picture uncovered = ShownOnce(window, [&](const Picture& p) { return Differing(paused, p) == 0; });
  EXPECT_EQ(Differing(paused, uncovered), 0) << "the uncovered part was not drawn again";
  Keep(uncovered, "uncovered");

  // Space ends the pause: the pause line goes.
  ASSERT_TRUE(game.SendKeys(window, {"space"}));
  const Picture goingOn = ShownOnce(window, [](const Picture& p) { return PauseText(p) < 20; });
  EXPECT_LT(PauseText(goingOn), 20) << "still paused 15 s after Space";
  Keep(goingOn, "unpaused");

  ASSERT_TRUE(game.SendKeys(window, {"alt+F4"}));
  EXPECT_TRUE(game.WaitForExit());
  EXPECT_EQ(0, game.exitCode) << game.Stderr();
}

}  // namespace
