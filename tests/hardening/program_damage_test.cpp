// The real game on a damaged copy of its data folder, and killed while it
// saves at exit. Started and driven as the whole-program tests do it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "tests/hardening/damage.h"
#include "tests/program/game_process.h"
#include "tests/program/wait_for.h"

namespace fs = std::filesystem;

namespace {

bool SanitizerReport(const std::string& text) {
  return text.find("AddressSanitizer") != std::string::npos || text.find("runtime error:") != std::string::npos ||
         text.find("LeakSanitizer") != std::string::npos;
}

// A file of each kind the game reads at start-up, in the menu or at the
// start of a stage, and what the message must name when it refuses it.
struct Case {
  const char* file;     // below the data folder
  const char* named;    // the path the message names
};
const Case CASES[] = {
    {"models/actors/hero/body.dnm", "models/actors/hero/body.dnm"},
    {"textures/actors/hero/body1.bmp", "textures/actors/hero/body1.bmp"},
    {"texts/English_font_a.bmp", "texts/English_font.bmp"},
    {"sounds/jump.wav", "sounds/jump.wav"},
    {"music/menu.ogg", ""},
    {"texts/English.lng", ""},
    {"maps/stage1.dnmx", ""},
};

TEST(DamagedDataFolder, GameEndsWithItsMessageOrStartsAndQuits) {
  const int perFile = SanitizerBuild() ? 1 : 3;
  for (const Case& c : CASES) {
    const std::string original = BinFolder() + "/" + c.file;
    if (!fs::exists(original)) {
      ADD_FAILURE() << "the data folder has no " << c.file;
      continue;
    }
    const auto bytes = ReadBytes(original);
    // A cut in the header, a cut in the middle, then flips.
    std::vector<Damage> damages = DamagedCopies(bytes, {20}, perFile, static_cast<uint32_t>(std::hash<std::string>()(c.file)), 1);
    std::vector<Damage> chosen = {damages[2], damages[damages.size() / 3]};
    for (int i = 0; i < perFile; ++i) chosen.push_back(damages[damages.size() - 1 - i]);
    if (SanitizerBuild()) chosen.resize(2);
    for (const Damage& damage : chosen) {
      SCOPED_TRACE(std::string(c.file) + ", " + damage.what);
      ScratchFolder scratch;
      GameRun game;
      game.home = scratch.path;
      game.startFolder = scratch.path;
      game.WriteSettings();
      const std::string bin = scratch.path + "/bin";
      CopyFolder(BinFolder(), bin);
      ASSERT_TRUE(WriteBytes(bin + "/" + c.file, damage.bytes));
      game.program = bin + "/Dunmarrow";
      game.Start();
      const std::string window = game.WaitForWindow(90);
      if (!window.empty()) {
        // Started: the damage is refused later or harmless. Let the menu run a moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Keys fail when the window is already going: the game refused a file
        // after its window opened and is on its way out. It must then end by itself.
        if (game.Running() && !game.SendKeys(window, {"alt+F4"})) {
          ASSERT_TRUE(game.WaitForExit(30)) << "running, but its window takes no keys and it does not end";
        }
      }
      ASSERT_TRUE(game.WaitForExit(60)) << "hung; stderr: " << game.Stderr();
      EXPECT_FALSE(SanitizerReport(game.Stderr())) << game.Stderr();
      ASSERT_TRUE(game.exitCode == 0 || game.exitCode == 1) << "exit " << game.exitCode << ": " << game.Stderr();
      std::printf("%s, %s: %s\n", c.file, damage.what.c_str(),
                  game.exitCode == 0 ? "started, quit with 0" : "refused, exit 1");
      if (game.exitCode == 1 && *c.named) {
        EXPECT_NE(game.Stderr().find(c.named), std::string::npos) << game.Stderr();
      }
    }
  }
}

TEST(KillDuringExit, SettingsFileIsTheOldOrTheRewrittenOne) {
  const int rounds = SanitizerBuild() ? 4 : 12;
  std::mt19937 random(4242);
  int rewritten = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ScratchFolder scratch;
    GameRun game;
    game.program = BinFolder() + "/Dunmarrow";
    game.home = scratch.path;
    game.startFolder = scratch.path;
    game.WriteSettings();
    const std::string old = ReadWholeFile(game.SettingsPath());
    game.Start();
    const std::string window = game.WaitForWindow(90);
    ASSERT_FALSE(window.empty()) << game.Stderr();
    ASSERT_TRUE(game.SendKeys(window, {"alt+F4"}));
    // Spread over the shutdown, from before the save to after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 800));
    if (game.pid > 0) kill(game.pid, SIGKILL);
    game.WaitForExit(30);
    const std::string now = ReadWholeFile(game.SettingsPath());
    if (now != old) {
      EXPECT_TRUE(game.SettingsRewritten()) << now;
      ++rewritten;
    }
  }
  std::printf("%d of %d kills came after the save\n", rewritten, rounds);
}

// A played game: the high-score file is written too as the program ends.
// Keys count on the menu once it has faded in and the title scene has loaded.
TEST(KillDuringExit, HighScoreFileIsTheOldOrTheNewOneWhole) {
  const int rounds = SanitizerBuild() ? 2 : 4;
  std::mt19937 random(777);
  // A file of the right size to be replaced: eight rows of zero scores.
  std::string old;
  for (int row = 0; row < 8; ++row) old += std::string(8, '\0') + "2001-01-01 00:00:00" + "2001-01-01 00:00:00";
  ASSERT_EQ(old.size(), 368u);
  int replaced = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ScratchFolder scratch;
    GameRun game;
    game.program = BinFolder() + "/Dunmarrow";
    game.home = scratch.path;
    game.startFolder = scratch.path;
    game.WriteSettings();
    std::string scores = game.SettingsPath();
    scores.replace(scores.size() - 3, 3, "his");
    ASSERT_TRUE(WriteBytes(scores, std::vector<uint8_t>(old.begin(), old.end())));
    game.Start();
    const std::string window = game.WaitForWindow(90);
    ASSERT_FALSE(window.empty()) << game.Stderr();
    ASSERT_TRUE(WaitForMenu(window));
    ASSERT_TRUE(StartAndAbandon(game, window));
    ASSERT_TRUE(WaitForHighScores(window));
    ASSERT_TRUE(game.SendKeys(window, {"alt+F4"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
    if (game.pid > 0) kill(game.pid, SIGKILL);
    game.WaitForExit(30);
    const std::string now = ReadWholeFile(scores);
    ASSERT_EQ(now.size(), 368u);
    if (now != old) ++replaced;
  }
  std::printf("%d of %d kills came after the high-score save\n", replaced, rounds);
}

}  // namespace
