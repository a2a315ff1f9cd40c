// The options page, Alt+Enter and the pause on focus loss in the real game:
// driven by its keys under Xvfb, checked in its screenshots and in the
// settings file it writes back.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "tests/program/game_process.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::set<std::string> Screenshots() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(BinFolder())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("screenshot", 0) == 0 && entry.path().extension() == ".bmp") names.insert(entry.path().string());
  }
  return names;
}

// F12, then the picture that appears in the game's folder (it is writable
// in a build, so the pictures land there), loaded and removed.
SDL_Surface* TakeScreenshot(GameRun& game, const std::string& window) {
  const std::set<std::string> before = Screenshots();
  if (!game.SendKeys(window, {"F12"})) return nullptr;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : Screenshots()) {
      if (before.count(name)) continue;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));   // let the write end
      SDL_Surface* picture = SDL_LoadBMP(name.c_str());
      fs::remove(name);
      return picture;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return nullptr;
}

// Pixels in a box (from the top left) that pass a colour test.
template <typename Test>
int CountPixels(SDL_Surface* picture, int x0, int y0, int x1, int y1, Test test) {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const Uint8* p = static_cast<const Uint8*>(picture->pixels) + y * picture->pitch + x * 3;
      count += test(p[2], p[1], p[0]) ? 1 : 0;   // BGR in a 24-bit bitmap
    }
  }
  return count;
}

// The page's heading and first rows are bright text at the left, where the
// main page (its list centred) has none.
int BrightTextAtTheLeft(SDL_Surface* picture) {
  return CountPixels(picture, 10, 60, 175, 140, [](int r, int g, int) { return r > 200 && g > 200; });
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct OptionsRun {
  ScratchFolder scratch;
  GameRun game;
  std::string window;
  explicit OptionsRun(const std::string& settings = "") {
    game.program = BinFolder() + "/Dunmarrow";
    game.home = scratch.path;
    game.startFolder = scratch.path;
    game.WriteSettings(settings);
    game.Start();
    window = game.WaitForWindow();
  }
  bool Keys(const std::vector<std::string>& keys, int thenMs = 300) {
    const bool sent = game.SendKeys(window, keys);
    Sleep(thenMs);
    return sent;
  }
  std::string QuitAndReadSettings() {
    EXPECT_TRUE(game.SendKeys(window, {"alt+F4"}));
    EXPECT_TRUE(game.WaitForExit());
    EXPECT_EQ(0, game.exitCode) << game.Stderr();
    return ReadWholeFile(game.SettingsPath());
  }
};

bool Holds(const std::string& text, const std::string& line) { return text.find(line + "\n") != std::string::npos; }

TEST(Program, OptionsPageChangesAreShownAndKept) {
  OptionsRun run;
  ASSERT_FALSE(run.window.empty()) << run.game.Stderr();
  Sleep(3000);   // the menu has faded in
  SDL_Surface* mainPage = TakeScreenshot(run.game, run.window);
  ASSERT_NE(mainPage, nullptr);
  ASSERT_TRUE(run.Keys({"F8"}, 1500));
  SDL_Surface* optionsPage = TakeScreenshot(run.game, run.window);
  ASSERT_NE(optionsPage, nullptr);
  EXPECT_EQ(0, BrightTextAtTheLeft(mainPage));
  EXPECT_GT(BrightTextAtTheLeft(optionsPage), 200);
  SDL_FreeSurface(mainPage);
  SDL_FreeSurface(optionsPage);

  // Music down a step; the frame limit from 60 to 75; player 1's up on F;
  // player 1's down on D refused (player 2's right), so it keeps its usual keys.
  ASSERT_TRUE(run.Keys({"Left", "Down", "Down", "Down", "Down", "Down", "Right"}));
  ASSERT_TRUE(run.Keys({"Down", "Down", "Down", "Return", "Return", "f"}));
  ASSERT_TRUE(run.Keys({"Down", "Return", "d", "Escape", "Escape"}, 1500));
  const std::string text = run.QuitAndReadSettings();
  EXPECT_TRUE(Holds(text, "set musicvolume 90")) << text;
  EXPECT_TRUE(Holds(text, "set maxfps 75")) << text;
  EXPECT_TRUE(Holds(text, "set p1up 102")) << text;
  EXPECT_TRUE(Holds(text, "set p1down 0")) << text;
  // The first fourteen keys still come first, in their order.
  EXPECT_LT(text.find("set vsync"), text.find("set maxfps"));
}

TEST(Program, AltEnterSwitchesToFullScreenAndBack) {
  OptionsRun once;
  ASSERT_FALSE(once.window.empty()) << once.game.Stderr();
  Sleep(2000);
  ASSERT_TRUE(once.Keys({"alt+Return"}, 1000));
  EXPECT_TRUE(Holds(once.QuitAndReadSettings(), "set fullscreen 1"));

  OptionsRun twice;
  ASSERT_FALSE(twice.window.empty()) << twice.game.Stderr();
  Sleep(2000);
  ASSERT_TRUE(twice.Keys({"alt+Return"}, 1000));
  ASSERT_TRUE(twice.Keys({"alt+Return"}, 1000));
  EXPECT_TRUE(Holds(twice.QuitAndReadSettings(), "set fullscreen 0"));
}

// The pause line of the heads-up display: pale gold text across the middle.
int PauseText(SDL_Surface* picture) {
  return CountPixels(picture, 140, 335, 500, 362, [](int r, int g, int b) { return r > 200 && g > 170 && b > 90 && b < 190; });
}

TEST(Program, LosingTheFocusInPlayPauses) {
  OptionsRun run;
  ASSERT_FALSE(run.window.empty()) << run.game.Stderr();
  Sleep(3000);
  ASSERT_TRUE(run.Keys({"F1"}, 1500));
  ASSERT_TRUE(run.Keys({"F1"}, 7000));   // the fades and the stage's opening
  SDL_Surface* playing = TakeScreenshot(run.game, run.window);
  ASSERT_NE(playing, nullptr);

  // Another window takes the focus, then gives it back.
  const char* argv[] = {"xmessage", "-title", "dm-focus-thief", "-geometry", "+700+700", "focus", nullptr};
  pid_t thief = -1;
  ASSERT_EQ(0, posix_spawnp(&thief, "xmessage", nullptr, nullptr, const_cast<char**>(argv), environ));
  std::string other;
  for (int i = 0; i < 50 && other.empty(); ++i) {
    Sleep(100);
    int code = 0;
    other = RunProgram({"xdotool", "search", "--name", "^dm-focus-thief$"}, 10, &code);
    if (other.find('\n') != std::string::npos) other.resize(other.find('\n'));
  }
  ASSERT_FALSE(other.empty());
  int code = 0;
  RunProgram({"xdotool", "windowfocus", "--sync", other}, 10, &code);
  Sleep(1500);
  kill(thief, SIGTERM);
  waitpid(thief, nullptr, 0);
  SDL_Surface* paused = TakeScreenshot(run.game, run.window);   // SendKeys gives the focus back
  ASSERT_NE(paused, nullptr);
  EXPECT_LT(PauseText(playing), 20);
  EXPECT_GT(PauseText(paused), 200);
  SDL_FreeSurface(playing);
  SDL_FreeSurface(paused);
  run.QuitAndReadSettings();
}

}  // namespace
