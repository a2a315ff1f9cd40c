// Runs the real game for whole-program tests: a scratch folder with its own
// settings, the game started in it on an X server of the test's own, its
// window found and driven with xdotool, and its end awaited with a timeout
// so that no test can hang.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/program/x_server.h"

// A fresh folder under the system's temporary folder, removed with everything in it.
struct ScratchFolder {
  std::string path;
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
};

std::string BinFolder();   // DUNMARROW_BIN_DIR: the programs and their data folder
// Copies a folder with everything in it, leaving out the screenshots at its top.
void CopyFolder(const std::string& from, const std::string& to);
// A copy of the game and its data in folder/bin, whose path it returns: its
// screenshots land there, counted from 0, apart from every other test's.
std::string CopyOfTheGame(const std::string& folder);
std::string ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);

// Entry number of a language file, as the game reads it: the n-th non-empty line, "|" a line break.
std::string LanguageEntry(const std::string& lngPath, int entry);
// A format of the game's texts filled in order with the given strings (%s, %d alike).
std::string FillFormat(const std::string& format, const std::vector<std::string>& arguments);

struct GameRun {
  std::string program;                 // the executable to start
  std::string argv0;                   // what the game sees as its first argument; program when empty
  std::string startFolder;             // the current folder it starts in
  std::string home;                    // HOME, XDG_CONFIG_HOME and XDG_DATA_HOME go below it
  std::vector<std::string> extraEnvironment;   // "NAME=value"
  std::vector<std::string> arguments;          // after the first argument
  std::vector<int> closedDescriptors;          // of 0, 1 and 2: closed when the game starts (as "2>&-")
  pid_t pid = -1;
  std::string stderrPath;
  int exitCode = -1;                   // after WaitForExit: the code, or -1 when killed or crashed

  int width = 640, height = 480;       // the window WriteSettings asks for

  std::string SettingsPath() const;    // where the game reads and writes Dunmarrow.cfg
  // Writes the settings file: a width x height window unless the lines say otherwise, plus a
  // key the game does not know, which a rewrite by the game keeps as it stands.
  void WriteSettings(const std::string& extraLines = "") const;
  bool SettingsRewritten() const;      // written whole in the game's order, the unknown key kept
  void Start();
  // The game's window id once it is mapped and, when name is given, carries that name; empty on timeout.
  std::string WaitForWindow(int timeoutSeconds = 60, const std::string& name = "");
  // Focuses the window and types the keys (xdotool key syntax: "alt+F4", "F12").
  bool SendKeys(const std::string& window, const std::vector<std::string>& keys);
  bool RequestClose(const std::string& window);   // the window manager's close request
  // True when the game ended within the time; otherwise it is killed and false.
  bool WaitForExit(int timeoutSeconds = 60);
  bool Running();
  std::string Stderr() const;
  ~GameRun();
};

// Runs a program (no shell) with a time limit; its standard output is returned, its exit code stored.
std::string RunProgram(const std::vector<std::string>& argv, int timeoutSeconds, int* exitCode);
