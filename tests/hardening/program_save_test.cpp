// The real game and configurator against hostile files and environments:
// files that never end or never answer, two runs saving into one folder, the
// terminal closed under the game, no display. Device nodes are made with
// mknod in the scratch folder, never taken from /dev.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/paths.h"
#include "tests/program/game_process.h"
#include "tests/program/wait_for.h"

namespace fs = std::filesystem;

namespace {

constexpr char DEFAULT_DATE[] = "2003-11-14 22:00:00";

void Sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::string ScoresPath(const GameRun& game) {
  std::string path = game.SettingsPath();
  return path.replace(path.size() - 3, 3, "his");
}

// Rows of both tables that a game made (their date is not the default table's).
int PlayedRows(const GameRun& game) {
  const std::string bytes = ReadWholeFile(ScoresPath(game));
  if (bytes.size() != 368) return -1;
  int rows = 0;
  for (int row = 0; row < 8; ++row)
    for (int table = 0; table < 2; ++table)
      rows += bytes.compare(row * 46 + 8 + table * 19, 19, DEFAULT_DATE) != 0;
  return rows;
}

// A high-score file whose every row any game beats: a game quit at once
// counts only the damage dealt, often none, and beats no row of the defaults.
void WriteBeatableScores(const std::string& path) {
  std::string bytes;
  for (int row = 0; row < 8; ++row) {
    for (int table = 0; table < 2; ++table) bytes += std::string("\x18\xFC\xFF\xFF", 4);   // -1000
    bytes += std::string(DEFAULT_DATE) + DEFAULT_DATE;
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

struct GameInFolder {
  ScratchFolder scratch;
  GameRun game;
  explicit GameInFolder(const std::string& home = "") {
    game.program = BinFolder() + "/Dunmarrow";
    game.home = home.empty() ? scratch.path : home;
    game.startFolder = scratch.path;
  }
};

bool MakeZeroDevice(const std::string& path) { return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0; }

// Closing the terminal (SIGHUP) ends the game as SIGTERM does: the finished
// game's row and the settings are saved and the exit code is 0.
TEST(ProgramSaves, HangUpSavesLikeTerminate) {
  for (int signalNumber : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(strsignal(signalNumber));
    GameInFolder run;
    run.game.WriteSettings();
    WriteBeatableScores(ScoresPath(run.game));
    run.game.Start();
    const std::string window = run.game.WaitForWindow(90);
    ASSERT_FALSE(window.empty()) << run.game.Stderr();
    ASSERT_TRUE(WaitForMenu(window));
    ASSERT_TRUE(StartAndAbandon(run.game, window));
    ASSERT_TRUE(WaitForHighScores(window));
    kill(run.game.pid, signalNumber);
    ASSERT_TRUE(run.game.WaitForExit(30));
    EXPECT_EQ(run.game.exitCode, 0) << run.game.Stderr();
    EXPECT_EQ(PlayedRows(run.game), 1);
    EXPECT_TRUE(run.game.SettingsRewritten());
  }
}

// Recordings the game wrote into its replay folder.
int ReplaysWritten(const GameRun& game) {
  const std::string folder = game.home + "/data/dunmarrow/replays";
  if (!fs::is_directory(folder)) return 0;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) count += entry.is_regular_file();
  return count;
}

// In play, every signal that ends a program ends the game as SIGTERM does: the
// game's recording and the settings are written and the exit code is 0.
// SIGPIPE (what a closed pipe sends) is ignored: the game plays on.
TEST(ProgramSaves, EveryEndingSignalInPlaySavesTheReplayAndTheSettings) {
  struct Case {
    int signalNumber;
    bool ends;
  };
  for (const Case& c : {Case{SIGQUIT, true}, Case{SIGUSR1, true}, Case{SIGUSR2, true}, Case{SIGALRM, true},
                        Case{SIGRTMIN + 2, true}, Case{SIGPIPE, false}}) {
    SCOPED_TRACE(strsignal(c.signalNumber));
    GameInFolder run;
    run.game.WriteSettings();
    run.game.Start();
    const std::string window = run.game.WaitForWindow(90);
    ASSERT_FALSE(window.empty()) << run.game.Stderr();
    ASSERT_TRUE(WaitForMenu(window));
    ASSERT_TRUE(run.game.SendKeys(window, {"F1", "Return"}));
    ASSERT_TRUE(WaitForPlay(window));
    kill(run.game.pid, c.signalNumber);
    if (!c.ends) {
      Sleep(2000);
      EXPECT_TRUE(run.game.Running()) << run.game.Stderr();
      kill(run.game.pid, SIGTERM);
    }
    ASSERT_TRUE(run.game.WaitForExit(30));
    EXPECT_EQ(run.game.exitCode, 0) << run.game.Stderr();
    EXPECT_TRUE(run.game.SettingsRewritten());
    EXPECT_EQ(1, ReplaysWritten(run.game)) << run.game.Stderr();
  }
}

// SIGTERM ends the game soon wherever it is: in the middle of start-up (the
// signal is noted and the game ends at the next step), as the title scene
// loads, and in the menu. Every time it saves on its way out.
TEST(ProgramSaves, TerminateEndsAtOnceAndSavesWhereverTheGameIs) {
  const int delays[] = {0, 300, 1000, 6000};   // ms after the window shows
  for (int delay : delays) {
    SCOPED_TRACE(delay);
    GameInFolder run;
    run.game.WriteSettings();
    run.game.Start();
    const std::string window = run.game.WaitForWindow(90);
    ASSERT_FALSE(window.empty()) << run.game.Stderr();
    Sleep(delay);
    const auto sent = std::chrono::steady_clock::now();
    kill(run.game.pid, SIGTERM);
    ASSERT_TRUE(run.game.WaitForExit(30));
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(10));
    EXPECT_EQ(run.game.exitCode, 0) << run.game.Stderr();
    EXPECT_TRUE(run.game.SettingsRewritten());
  }
}

// A close request while the abandoned game fades out still records its score.
TEST(ProgramSaves, CloseDuringTheAbandonFadeKeepsTheScore) {
  GameInFolder run;
  run.game.WriteSettings();
  WriteBeatableScores(ScoresPath(run.game));
  run.game.Start();
  const std::string window = run.game.WaitForWindow(90);
  ASSERT_FALSE(window.empty()) << run.game.Stderr();
  ASSERT_TRUE(WaitForMenu(window));
  ASSERT_TRUE(StartAndAbandon(run.game, window));
  ASSERT_TRUE(run.game.RequestClose(window));
  ASSERT_TRUE(run.game.WaitForExit(30));
  EXPECT_EQ(run.game.exitCode, 0) << run.game.Stderr();
  EXPECT_EQ(PlayedRows(run.game), 1);
}

// Two games on one settings folder, both played, both quit: both rows stay.
TEST(ProgramSaves, TwoGamesKeepBothRows) {
  GameInFolder first, second(first.scratch.path);
  first.game.WriteSettings();
  WriteBeatableScores(ScoresPath(first.game));
  first.game.Start();
  second.game.Start();
  const std::string windows[2] = {first.game.WaitForWindow(90), second.game.WaitForWindow(90)};
  ASSERT_FALSE(windows[0].empty()) << first.game.Stderr();
  ASSERT_FALSE(windows[1].empty()) << second.game.Stderr();
  // Side by side, so that each window's picture is its own.
  int moved = -1;
  RunProgram({"xdotool", "windowmove", windows[1], "640", "0"}, 10, &moved);
  ASSERT_EQ(moved, 0);
  ASSERT_TRUE(WaitForMenu(windows[0]));
  ASSERT_TRUE(WaitForMenu(windows[1]));
  ASSERT_TRUE(StartAndAbandon(first.game, windows[0]));
  ASSERT_TRUE(WaitForHighScores(windows[0]));
  ASSERT_TRUE(StartAndAbandon(second.game, windows[1]));
  ASSERT_TRUE(WaitForHighScores(windows[1]));
  ASSERT_TRUE(first.game.SendKeys(windows[0], {"alt+F4"}));
  ASSERT_TRUE(first.game.WaitForExit(30));
  EXPECT_EQ(PlayedRows(first.game), 1);
  ASSERT_TRUE(second.game.SendKeys(windows[1], {"alt+F4"}));
  ASSERT_TRUE(second.game.WaitForExit(30));
  EXPECT_EQ(first.game.exitCode, 0) << first.game.Stderr();
  EXPECT_EQ(second.game.exitCode, 0) << second.game.Stderr();
  EXPECT_EQ(PlayedRows(first.game), 2) << "the second game's save dropped the first one's row";
}

// The configurator's choices made while the game is open survive the game's
// exit; the game's own change (the number of players) is saved beside them.
TEST(ProgramSaves, ConfiguratorChoicesSurviveTheGamesExit) {
  GameInFolder run;
  run.game.WriteSettings();
  run.game.Start();
  const std::string window = run.game.WaitForWindow(90);
  ASSERT_FALSE(window.empty()) << run.game.Stderr();
  ASSERT_TRUE(WaitForMenu(window));
  // Keep the language, 1024 x 768, 16 bits, windowed, then the closing key.
  int code = -1;
  const std::string command = "printf '4312x' | env HOME='" + run.game.home + "/home' XDG_CONFIG_HOME='" +
                              run.game.home + "/config' '" + BinFolder() + "/config'";
  const std::string output = RunProgram({"sh", "-c", command}, 30, &code);
  ASSERT_EQ(code, 0) << output;
  ASSERT_NE(ReadWholeFile(run.game.SettingsPath()).find("set screenx 1024\n"), std::string::npos);
  ASSERT_TRUE(run.game.SendKeys(window, {"F2", "alt+F4"}));
  ASSERT_TRUE(run.game.WaitForExit(30));
  EXPECT_EQ(run.game.exitCode, 0) << run.game.Stderr();
  const std::string file = ReadWholeFile(run.game.SettingsPath());
  for (const char* line : {"set screenx 1024\n", "set screeny 768\n", "set screenbpp 16\n", "set fullscreen 0\n",
                           "set numplayers 2\n"})
    EXPECT_NE(file.find(line), std::string::npos) << line << "missing from\n" << file;
}

// Files that never end or never answer: each is refused with the file named,
// never waited on, and nothing of them is replaced.
TEST(ProgramFiles, FifosAndDevicesAreRefusedWithoutHanging) {
  struct Case {
    const char* what;
    // Prepares the run (bin is its own copy of the programs' folder); false when it cannot be done here.
    std::function<bool(const GameInFolder& run, const std::string& bin)> prepare;
    const char* kept;      // the path below the scratch folder (the home) that must stay as it was
    bool starts;           // the menu comes up; else the game ends with 1 by itself
    bool playsAStage;      // F1 and Return start a game, which then ends with 1
    const char* named;     // the message names this
  };
  const auto settingsOf = [](const GameInFolder& run) { return run.game.SettingsPath(); };
  const Case cases[] = {
      {"the settings file a FIFO",
       [&](const GameInFolder& run, const std::string&) { return mkfifo(settingsOf(run).c_str(), 0644) == 0; },
       "config/dunmarrow/Dunmarrow.cfg", true, false, "Dunmarrow.cfg"},
      {"the settings file a link to a zero device",
       [&](const GameInFolder& run, const std::string&) {
         return MakeZeroDevice(run.scratch.path + "/zero") && symlink((run.scratch.path + "/zero").c_str(), settingsOf(run).c_str()) == 0;
       },
       "zero", true, false, "Dunmarrow.cfg"},
      {"the high-score file a FIFO",
       [&](const GameInFolder& run, const std::string&) {
         run.game.WriteSettings();
         std::string scores = settingsOf(run);
         return mkfifo(scores.replace(scores.size() - 3, 3, "his").c_str(), 0644) == 0;
       },
       "config/dunmarrow/Dunmarrow.his", true, false, "Dunmarrow.his"},
      {"the language file a FIFO",
       [&](const GameInFolder& run, const std::string& bin) {
         run.game.WriteSettings();
         fs::remove(bin + "/texts/English.lng");
         return mkfifo((bin + "/texts/English.lng").c_str(), 0644) == 0;
       },
       "bin/texts/English.lng", false, false, "texts/English.lng"},
      {"the first stage map a link to a zero device",
       [&](const GameInFolder& run, const std::string& bin) {
         run.game.WriteSettings();
         fs::remove(bin + "/maps/stage1.dnmx");
         return MakeZeroDevice(run.scratch.path + "/zero") &&
                symlink((run.scratch.path + "/zero").c_str(), (bin + "/maps/stage1.dnmx").c_str()) == 0;
       },
       "zero", true, true, "maps/stage1.dnmx"},
  };
  int skipped = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameInFolder run;
    fs::create_directories(run.game.home + "/config/dunmarrow");
    const std::string bin = run.scratch.path + "/bin";
    CopyFolder(BinFolder(), bin);
    run.game.program = bin + "/Dunmarrow";
    if (!c.prepare(run, bin)) {
      ++skipped;
      continue;
    }
    const std::string kept = run.scratch.path + "/" + c.kept;
    struct stat before;
    ASSERT_EQ(0, lstat(kept.c_str(), &before));
    run.game.Start();
    if (c.starts) {
      const std::string window = run.game.WaitForWindow(60);
      ASSERT_FALSE(window.empty()) << "no window: " << run.game.Stderr();
      Sleep(6000);   // the menu up
      if (c.playsAStage) {
        ASSERT_TRUE(run.game.SendKeys(window, {"F1"}));
        Sleep(1500);
        run.game.SendKeys(window, {"Return"});
        ASSERT_TRUE(run.game.WaitForExit(60)) << "the stage load hung: " << run.game.Stderr();
        EXPECT_EQ(run.game.exitCode, 1) << run.game.Stderr();
      } else {
        ASSERT_TRUE(run.game.SendKeys(window, {"F5"})) << "the menu does not answer";
        Sleep(1000);
        ASSERT_TRUE(run.game.SendKeys(window, {"alt+F4"}));
        ASSERT_TRUE(run.game.WaitForExit(30));
        EXPECT_EQ(run.game.exitCode, 0) << run.game.Stderr();
      }
    } else {
      ASSERT_TRUE(run.game.WaitForExit(60)) << "hung: " << run.game.Stderr();
      EXPECT_EQ(run.game.exitCode, 1) << run.game.Stderr();
    }
    EXPECT_NE(run.game.Stderr().find(c.named), std::string::npos) << run.game.Stderr();
    struct stat after;
    ASSERT_EQ(0, lstat(kept.c_str(), &after)) << kept;
    EXPECT_EQ(after.st_ino, before.st_ino) << kept << " was replaced";
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << kept;
  }
  if (skipped) GTEST_SKIP() << skipped << " cases could not be set up here (mknod not allowed)";
}

// Without a usable display the game says so plainly instead of falling back
// to a text-mode driver.
TEST(ProgramEnvironment, NoDisplayIsSaidPlainly) {
  for (const char* display : {"DISPLAY=", "DISPLAY=:987"}) {
    SCOPED_TRACE(display);
    GameInFolder run;
    run.game.WriteSettings();
    run.game.extraEnvironment = {display, "SDL_VIDEODRIVER="};
    run.game.Start();
    ASSERT_TRUE(run.game.WaitForExit(60)) << run.game.Stderr();
    EXPECT_EQ(run.game.exitCode, 1);
    EXPECT_NE(run.game.Stderr().find("No display found"), std::string::npos) << run.game.Stderr();
    // The terminal's alternate screen is what a text-mode driver switches to.
    EXPECT_EQ(run.game.Stderr().find("\x1b[?1049h"), std::string::npos);
  }
}

// An unusable settings folder: the game runs on defaults and says which
// settings it cannot keep, and writes no settings file anywhere else.
TEST(ProgramEnvironment, UnusableSettingsFolderIsSaidAndNothingIsWrittenElsewhere) {
  GameInFolder run;
  const std::string bin = run.scratch.path + "/bin";
  CopyFolder(BinFolder(), bin);
  run.game.program = bin + "/Dunmarrow";
  fs::create_directories(run.game.home + "/config");
  { std::FILE* file = std::fopen((run.game.home + "/config/dunmarrow").c_str(), "w"); ASSERT_NE(file, nullptr); std::fclose(file); }
  // The defaults are full screen: Xvfb gives the window its own size.
  run.game.Start();
  const std::string window = run.game.WaitForWindow(60);
  ASSERT_FALSE(window.empty()) << run.game.Stderr();
  ASSERT_TRUE(run.game.SendKeys(window, {"alt+F4"}));
  ASSERT_TRUE(run.game.WaitForExit(30));
  EXPECT_EQ(run.game.exitCode, 0) << run.game.Stderr();
  EXPECT_NE(run.game.Stderr().find("No usable settings folder"), std::string::npos) << run.game.Stderr();
  EXPECT_FALSE(fs::exists(bin + "/Dunmarrow.cfg"));
  EXPECT_FALSE(fs::exists(run.scratch.path + "/Dunmarrow.cfg"));
}

// A save past the file-size limit: reported, the game ends normally, no
// temporary file stays and the old settings are as they were.
TEST(ProgramSaves, FileSizeLimitFailsTheSaveWithItsMessage) {
  GameInFolder run;
  run.game.WriteSettings();
  const std::string old = ReadWholeFile(run.game.SettingsPath());
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  // Inherited by the game only: the settings it writes are longer than this, its messages shorter.
  rlimit limit = {200, saved.rlim_max};
  setrlimit(RLIMIT_FSIZE, &limit);
  run.game.Start();
  setrlimit(RLIMIT_FSIZE, &saved);
  const std::string window = run.game.WaitForWindow(60);
  ASSERT_FALSE(window.empty()) << run.game.Stderr();
  ASSERT_TRUE(run.game.SendKeys(window, {"alt+F4"}));
  ASSERT_TRUE(run.game.WaitForExit(30));
  EXPECT_EQ(run.game.exitCode, 0) << run.game.Stderr();
  // The message gives the reason after the path.
  EXPECT_NE(run.game.Stderr().find(run.game.SettingsPath() + ": File too large."), std::string::npos)
      << run.game.Stderr();
  EXPECT_EQ(ReadWholeFile(run.game.SettingsPath()), old);
  for (const auto& entry : fs::directory_iterator(run.game.home + "/config/dunmarrow"))
    EXPECT_EQ(entry.path().filename().string().find(SAVE_TEMPORARY_MARK), std::string::npos) << entry.path();
}

}  // namespace
