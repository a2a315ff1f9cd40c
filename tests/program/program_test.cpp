// The real game started as a user would, in a window under Xvfb.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/encoding.h"
#include "tests/program/game_process.h"

namespace fs = std::filesystem;

namespace {

std::string BinGame() { return BinFolder() + "/Dunmarrow"; }

// A game run in its own scratch folder, with the settings file written.
struct Fixture {
  ScratchFolder scratch;
  GameRun game;
  explicit Fixture(const std::string& program = BinGame(), const std::string& extraSettings = "") {
    game.program = program;
    game.home = scratch.path;
    game.startFolder = scratch.path;
    game.WriteSettings(extraSettings);
  }
  // A copy of the programs' folder that a test may damage.
  std::string CopyOfBin() {
    std::string copy = scratch.path + "/bin";
    CopyFolder(BinFolder(), copy);
    return copy;
  }
};

TEST(Program, AltF4QuitsWithZeroAndWritesTheSettingsBack) {
  Fixture run;
  run.game.Start();
  std::string window = run.game.WaitForWindow();
  ASSERT_FALSE(window.empty()) << run.game.Stderr();
  ASSERT_TRUE(run.game.SendKeys(window, {"alt+F4"}));
  ASSERT_TRUE(run.game.WaitForExit()) << "still running after Alt+F4";
  EXPECT_EQ(run.game.exitCode, 0) << run.game.Stderr();
  EXPECT_TRUE(run.game.SettingsRewritten()) << ReadWholeFile(run.game.SettingsPath());
  EXPECT_NE(ReadWholeFile(run.game.SettingsPath()).find("set fullscreen 0\n"), std::string::npos);
}

TEST(Program, F4AloneDoesNotQuit) {
  Fixture run;
  run.game.Start();
  std::string window = run.game.WaitForWindow();
  ASSERT_FALSE(window.empty()) << run.game.Stderr();
  ASSERT_TRUE(run.game.SendKeys(window, {"F4", "F4"}));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_TRUE(run.game.Running()) << "ended with " << run.game.exitCode << ": " << run.game.Stderr();
  ASSERT_TRUE(run.game.SendKeys(window, {"alt+F4"}));
  ASSERT_TRUE(run.game.WaitForExit());
  EXPECT_EQ(run.game.exitCode, 0) << run.game.Stderr();
}

TEST(Program, CloseRequestQuitsWithZero) {
  Fixture run;
  run.game.Start();
  std::string window = run.game.WaitForWindow();
  ASSERT_FALSE(window.empty()) << run.game.Stderr();
  ASSERT_TRUE(run.game.RequestClose(window));
  ASSERT_TRUE(run.game.WaitForExit()) << "still running after the close request";
  EXPECT_EQ(run.game.exitCode, 0) << run.game.Stderr();
  EXPECT_TRUE(run.game.SettingsRewritten());
}

TEST(Program, FindsItsFilesFromAnotherFolderAndThroughASymlink) {
  struct Case {
    const char* name;
    bool throughLink;
  };
  const Case cases[] = {{"absolute path, other folder", false}, {"symbolic link without a folder", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture run;
    if (c.throughLink) {
      fs::create_directory_symlink(BinFolder(), run.scratch.path + "/linked");
      fs::create_symlink(run.scratch.path + "/linked/Dunmarrow", run.scratch.path + "/play");
      run.game.program = run.scratch.path + "/play";
      run.game.argv0 = "play";   // as a shell passes it when found on PATH: no folder to go by
    }
    run.game.Start();
    std::string window = run.game.WaitForWindow();
    ASSERT_FALSE(window.empty()) << run.game.Stderr();
    ASSERT_TRUE(run.game.SendKeys(window, {"alt+F4"}));
    ASSERT_TRUE(run.game.WaitForExit());
    EXPECT_EQ(run.game.exitCode, 0) << run.game.Stderr();
  }
}

// A language that has no texts: the message says which settings file holds
// the value and what changes it. No data at all: it names the folders
// searched and says the data is missing.
TEST(Program, MissingLanguageFileEndsWithOneAndStillWritesTheSettings) {
  struct Case {
    const char* what;
    const char* settings;   // extra settings lines
    const char* textsFile;  // what the message names; null: the whole texts folder is gone
    const char* reason;     // after the file's name
    std::function<void(const std::string&)> damage;   // what becomes of the file (after its removal)
  };
  const Case cases[] = {
      {"the language's file is gone", "", "texts/English.lng", "no such file", [](const std::string&) {}},
      {"a language that does not exist", "set language Klingon\n", "texts/Klingon.lng", "no such file",
       [](const std::string&) {}},
      {"an empty file", "", "texts/English.lng", "empty", [](const std::string& path) { std::ofstream{path}; }},
      {"a FIFO", "", "texts/English.lng", "a FIFO, not a regular file",
       [](const std::string& path) { mkfifo(path.c_str(), 0644); }},
      {"a file cut short", "", "texts/English.lng", "only 2 of the 33 texts",
       [](const std::string& path) { std::ofstream{path} << "Error\nSDL failed: %s\n"; }},
      {"the data folder is gone", "", nullptr, "", [](const std::string&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture run(BinGame(), c.settings);
    std::string bin = run.CopyOfBin();
    fs::remove(bin + "/texts/English.lng");
    c.damage(bin + "/texts/English.lng");
    if (!c.textsFile) fs::remove_all(bin + "/texts");
    run.game.program = bin + "/Dunmarrow";
    run.game.Start();
    ASSERT_TRUE(run.game.WaitForExit());
    EXPECT_EQ(run.game.exitCode, 1);
    const std::string real = fs::canonical(bin).string();
    const std::string expected =
        c.textsFile ? std::string("Dunmarrow error: Couldn't load texts from ") + c.textsFile + ": " + c.reason +
                          ". The language is the \"language\" setting in " + run.game.SettingsPath() +
                          "; dunmarrow-config changes it.\n"
                    : "Dunmarrow error: The game's data is missing: no folder \"texts\" was found in " + real + ", " +
                          fs::path(real + "/../share/dunmarrow").lexically_normal().string() +
                          ". Reinstall the game's data (the package dunmarrow-data) or build the content beside "
                          "the program.\n";
    EXPECT_NE(run.game.Stderr().find(expected), std::string::npos) << run.game.Stderr();
    EXPECT_TRUE(run.game.SettingsRewritten());
  }
}

// Escape the moment the window shows, while start-up still loads or the
// menu fades in (for as long as a slow start takes): the game ends, as it
// does from the menu, instead of ignoring the key and running on.
TEST(Program, EscapeAsTheMenuFadesInQuits) {
  Fixture run;
  run.game.Start();
  const std::string window = run.game.WaitForWindow();
  ASSERT_FALSE(window.empty()) << run.game.Stderr();
  ASSERT_TRUE(run.game.SendKeys(window, {"Escape"}));
  ASSERT_TRUE(run.game.WaitForExit(20)) << "still running 20 s after Escape";
  EXPECT_EQ(run.game.exitCode, 0) << run.game.Stderr();
}

// The dialog is another program's window, found by its caption, the one the
// line on standard error starts with; it waits for the user, who closes it
// with the window manager or with Return.
TEST(Program, ErrorDialogBlocksUntilClosed) {
  int code = 0;
  RunProgram({"sh", "-c", "command -v zenity || command -v xmessage"}, 10, &code);
  if (code != 0) GTEST_SKIP() << "neither zenity nor xmessage is installed";
  for (const bool byReturn : {false, true}) {
    SCOPED_TRACE(byReturn ? "closed with Return" : "closed by the window manager");
    Fixture run;
    std::string bin = run.CopyOfBin();
    fs::remove(bin + "/texts/English.lng");
    run.game.program = bin + "/Dunmarrow";
    run.game.extraEnvironment = {"DUNMARROW_NO_DIALOG=0"};
    run.game.Start();
    std::string dialog;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (dialog.empty() && run.game.Running() && std::chrono::steady_clock::now() < deadline) {
      dialog = RunProgram({"xdotool", "search", "--onlyvisible", "--name", "^Dunmarrow error$"}, 10, &code);
      dialog = dialog.substr(0, dialog.find('\n'));
    }
    ASSERT_FALSE(dialog.empty()) << run.game.Stderr();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(run.game.Running()) << "did not wait for the dialog";
    if (byReturn) {
      ASSERT_TRUE(run.game.SendKeys(dialog, {"Return"}));
    } else {
      ASSERT_TRUE(run.game.RequestClose(dialog));
    }
    ASSERT_TRUE(run.game.WaitForExit());
    EXPECT_EQ(run.game.exitCode, 1);
    EXPECT_NE(run.game.Stderr().find("Dunmarrow error: Couldn't load texts"), std::string::npos) << run.game.Stderr();
    EXPECT_TRUE(run.game.SettingsRewritten());
  }
}

TEST(Program, MissingAssetEndsWithItsMessage) {
  struct Case {
    const char* removed;         // below the data folder
    const char* language;
    int entry;                   // the language text of the message
    const char* messagePath;     // the path it names
  };
  const Case cases[] = {
      {"sounds/jump.wav", "English", 25, "sounds/jump.wav"},
      {"models/actors/knight/shield.dnm", "English", 3, "models/actors/knight/shield.dnm"},
      {"texts/Cestina_font_a.bmp", "Cestina", 5, "texts/Cestina_font.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    Fixture run(BinGame(), std::string("set language ") + c.language + "\n");
    std::string bin = run.CopyOfBin();
    ASSERT_TRUE(fs::remove(bin + "/" + c.removed));
    run.game.program = bin + "/Dunmarrow";
    run.game.Start();
    ASSERT_TRUE(run.game.WaitForExit());
    EXPECT_EQ(run.game.exitCode, 1);

    // Caption and message as the language file has them, up to the SDL error that follows the path.
    std::string lng = bin + "/texts/" + c.language + ".lng";
    std::string message = FillFormat(LanguageEntry(lng, c.entry), {c.messagePath, "\x01"});
    message = message.substr(0, message.find('\x01'));
    std::string expected = Cp1250ToUtf8(LanguageEntry(lng, 0) + ": " + message);
    ASSERT_GT(message.size(), std::string(c.messagePath).size());
    EXPECT_NE(run.game.Stderr().find(expected), std::string::npos)
        << "expected: " << expected << "\nstderr: " << run.game.Stderr();
    EXPECT_TRUE(run.game.SettingsRewritten());
  }
}

// The window cannot open while the actor models are still being read beside
// it: the message names the mode, and the run ends through its exit handler
// with the reader finished (a reader left running ends the process in an
// abort instead of the fatal error's 1).
TEST(Program, VideoModeFailureEndsWithItsMessage) {
  Fixture run(BinGame(), "set screenbpp 3\n");
  run.game.Start();
  ASSERT_TRUE(run.game.WaitForExit());
  EXPECT_EQ(run.game.exitCode, 1) << run.game.Stderr();
  const std::string lng = BinFolder() + "/texts/English.lng";
  std::string message = FillFormat(LanguageEntry(lng, 2), {"640", "480", "3", "\x01"});
  message = message.substr(0, message.find('\x01'));
  ASSERT_GT(message.size(), 12u);
  const std::string expected = Cp1250ToUtf8(LanguageEntry(lng, 0) + ": " + message);
  EXPECT_NE(run.game.Stderr().find(expected), std::string::npos)
      << "expected: " << expected << "\nstderr: " << run.game.Stderr();
  EXPECT_TRUE(run.game.SettingsRewritten());
}

// The colour of one pixel of a loaded picture; (x, y) from the top left.
void PixelAt(SDL_Surface* picture, int x, int y, Uint8* r, Uint8* g, Uint8* b) {
  const Uint8* p = static_cast<const Uint8*>(picture->pixels) + y * picture->pitch + x * 3;
  Uint32 value = p[0] | (p[1] << 8) | (p[2] << 16);
  SDL_GetRGB(value, picture->format, r, g, b);
}

TEST(Program, F12WritesNumberedUprightScreenshots) {
  // An odd width checks that rows are read and flipped with the right length.
  Fixture run(BinGame(), "set screenx 641\nset screeny 481\n");
  std::string bin = run.CopyOfBin();
  fs::copy_file(DM_TESTFRAME, bin + "/Dunmarrow-testframe");
  // A picture of an earlier run stays; the numbers go on after it. The next
  // name cannot be written (a folder stands where its temporary file goes):
  // that one is said and left out.
  { std::ofstream(bin + "/screenshot0007.bmp") << "an earlier run's"; }
  fs::create_directory(bin + "/screenshot0008.bmp.partial");
  run.game.program = bin + "/Dunmarrow-testframe";
  run.game.Start();
  std::string window = run.game.WaitForWindow();
  ASSERT_FALSE(window.empty()) << run.game.Stderr();
  auto shown = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!FileExists(bin + "/pattern-shown") && run.game.Running() && std::chrono::steady_clock::now() < shown) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(FileExists(bin + "/pattern-shown")) << run.game.Stderr();
  ASSERT_TRUE(run.game.SendKeys(window, {"F12", "F12", "F12"}));
  // The pictures are taken from the next frame; Alt+F4 in the same batch of events would end the game first.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!FileExists(bin + "/screenshot0010.bmp") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(run.game.SendKeys(window, {"alt+F4"}));
  ASSERT_TRUE(run.game.WaitForExit());
  EXPECT_EQ(run.game.exitCode, 0) << run.game.Stderr();
  EXPECT_FALSE(FileExists(bin + "/screenshot0011.bmp"));
  EXPECT_FALSE(FileExists(bin + "/screenshot0008.bmp"));
  EXPECT_FALSE(FileExists(bin + "/screenshot0000.bmp"));
  EXPECT_EQ(ReadWholeFile(bin + "/screenshot0007.bmp"), "an earlier run's");
  const std::string failed = "Couldn't save the screenshot screenshot0008.bmp: Is a directory\n";
  const std::string errors = run.game.Stderr();
  const size_t said = errors.find(failed);
  EXPECT_NE(said, std::string::npos) << errors;
  if (said != std::string::npos) {
    EXPECT_EQ(errors.find(failed, said + 1), std::string::npos) << "said twice";
  }

  struct Probe {
    int x, y;   // from the top left
    Uint8 r, g, b;
  };
  const Probe probes[] = {
      {0, 0, 255, 0, 0},       {319, 239, 255, 0, 0},   // top left: red
      {640, 0, 0, 255, 0},     {321, 200, 0, 255, 0},   // top right: green
      {0, 480, 0, 0, 255},     {640, 480, 0, 0, 255},   {320, 250, 0, 0, 255},   // bottom: blue
  };
  for (int n = 9; n <= 10; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/screenshot%04d.bmp", n);
    SCOPED_TRACE(name);
    SDL_Surface* picture = SDL_LoadBMP((bin + name).c_str());
    ASSERT_NE(picture, nullptr) << SDL_GetError();
    EXPECT_EQ(picture->w, 641);
    EXPECT_EQ(picture->h, 481);
    EXPECT_EQ(picture->format->BitsPerPixel, 24);
    for (const Probe& probe : probes) {
      Uint8 r, g, b;
      PixelAt(picture, probe.x, probe.y, &r, &g, &b);
      EXPECT_EQ(r, probe.r) << probe.x << "," << probe.y;
      EXPECT_EQ(g, probe.g) << probe.x << "," << probe.y;
      EXPECT_EQ(b, probe.b) << probe.x << "," << probe.y;
    }
    SDL_FreeSurface(picture);
  }
}

// Started with standard error (or all three standard descriptors) closed, as
// some launchers do: a message printed after the window opens (here the
// settings save failing at exit) must not go into the X connection, which
// would hang the exit in XSync.
TEST(Program, ClosedStandardDescriptorsDoNotHangTheExit) {
  struct Case {
    const char* what;
    std::vector<int> closed;
  };
  const Case cases[] = {{"standard error closed", {2}}, {"all three closed", {0, 1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture run;
    run.game.closedDescriptors = c.closed;
    run.game.Start();
    std::string window = run.game.WaitForWindow();
    ASSERT_FALSE(window.empty()) << run.game.Stderr();
    // A folder where the settings file was: the save at exit fails and says so.
    fs::remove(run.game.SettingsPath());
    fs::create_directory(run.game.SettingsPath());
    ASSERT_TRUE(run.game.SendKeys(window, {"alt+F4"}));
    ASSERT_TRUE(run.game.WaitForExit(60)) << "the exit hung";
    EXPECT_EQ(run.game.exitCode, 0);
    EXPECT_TRUE(fs::is_directory(run.game.SettingsPath()));
  }
}

// Values of the settings file the game cannot use are said once, naming the
// file, the key and the value used, and the file is rewritten with that value.
TEST(Program, BadSettingsValuesAreSaidAndReplaced) {
  Fixture run(BinGame(), "set gamma banana\nset screenx \nset screeny 600\n");
  run.game.Start();
  std::string window = run.game.WaitForWindow();
  ASSERT_FALSE(window.empty()) << run.game.Stderr();
  ASSERT_TRUE(run.game.SendKeys(window, {"alt+F4"}));
  ASSERT_TRUE(run.game.WaitForExit());
  EXPECT_EQ(run.game.exitCode, 0) << run.game.Stderr();
  const std::string errors = run.game.Stderr(), path = run.game.SettingsPath();
  for (const std::string& said : {path + ": gamma \"banana\" is not a number; 100 is used instead.\n",
                                  path + ": screenx has no value; 640 is used instead.\n"}) {
    const size_t at = errors.find(said);
    EXPECT_NE(at, std::string::npos) << said << "in\n" << errors;
    if (at != std::string::npos) {
      EXPECT_EQ(errors.find(said, at + 1), std::string::npos) << "said twice";
    }
  }
  const std::string file = ReadWholeFile(path);
  for (const char* line : {"set screenx 640\nset screeny 600\n", "set gamma 100\n", "set testmarker 1\n"}) {
    EXPECT_NE(file.find(line), std::string::npos) << line << " missing from\n" << file;
  }
}

// Another program holds the save lock for ever: the game still ends soon
// after Alt+F4, saves its settings without the lock, names the lock and says
// that the settings went without it.
TEST(Program, AHeldSaveLockDoesNotHoldUpTheExit) {
  Fixture run;
  const std::string lockName = run.game.home + "/config/dunmarrow/Dunmarrow.lock";
  const int holder = open(lockName.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  run.game.Start();
  std::string window = run.game.WaitForWindow();
  ASSERT_FALSE(window.empty()) << run.game.Stderr();
  ASSERT_TRUE(run.game.SendKeys(window, {"alt+F4"}));
  const bool ended = run.game.WaitForExit(30);
  close(holder);
  ASSERT_TRUE(ended) << "still waiting for the lock";
  EXPECT_EQ(run.game.exitCode, 0) << run.game.Stderr();
  EXPECT_NE(run.game.Stderr().find(lockName + " is held by another program"), std::string::npos) << run.game.Stderr();
  EXPECT_NE(run.game.Stderr().find("Dunmarrow: the settings were saved to " + run.game.SettingsPath() +
                                   " without the lock."),
            std::string::npos)
      << run.game.Stderr();
  EXPECT_TRUE(run.game.SettingsRewritten());
}

}  // namespace
