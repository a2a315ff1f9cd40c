#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "content/writers/writers.h"
#include "platform/core/paths.h"
#include "tests/settings/test_folder.h"

namespace {

constexpr const char* BANNER =
    "Korvath Dunmarrow Configurator " DUNMARROW_VERSION "\n"
    "Copyright (C) the Dunmarrow developers. Free software.\n"
    "\n";

// Every question answered with Enter on a fresh system; @ stands for the path.
constexpr const char* ENGLISH_RUN =
    "Select language:\n"
    "1: English\n"
    "2: Cestina\n"
    "3: Autodetection: English\n"
    "4: Don't change (English)\n"
    "Enter your option [3]: 3\n"
    "\n"
    "Select resolution:\n"
    "1: 640x480\n"
    "2: 800x600\n"
    "3: 1024x768\n"
    "4: 1280x1024\n"
    "Enter your option [1]: 1\n"
    "\n"
    "Select color depth:\n"
    "1: 16 bits\n"
    "2: 32 bits\n"
    "3: Don't change (the desktop's depth)\n"
    "Enter your option [3]: 3\n"
    "\n"
    "Play in full-screen?\n"
    "1: Yes\n"
    "2: No\n"
    "Enter your option [1]: 1\n"
    "\n"
    "The settings were saved successfully to:\n"
    "@\n"
    "\n"
    "Press any key to close";

// Answer 2 at the language question, Enter at the rest.
constexpr const char* CZECH_RUN =
    "Select language:\n"
    "1: English\n"
    "2: Cestina\n"
    "3: Autodetection: English\n"
    "4: Don't change (English)\n"
    "Enter your option [3]: 2\n"
    "\n"
    "Vyberte rozlišení:\n"
    "1: 640x480\n"
    "2: 800x600\n"
    "3: 1024x768\n"
    "4: 1280x1024\n"
    "Zadejte vaší volbu [1]: 1\n"
    "\n"
    "Vyberte barevnou hloubku:\n"
    "1: 16 bitů\n"
    "2: 32 bitů\n"
    "3: Neměnit (hloubka plochy)\n"
    "Zadejte vaší volbu [3]: 3\n"
    "\n"
    "Hrát v celoobrazovkovém režimu?\n"
    "1: Ano\n"
    "2: Ne\n"
    "Zadejte vaší volbu [1]: 1\n"
    "\n"
    "Nastavení se uložilo úspěšně do:\n"
    "@\n"
    "\n"
    "Stiskem libovolné klávesy ukončete";

// Enter everywhere keeps the desktop's depth (0) as well.
constexpr const char* DEFAULTS_FILE =
    "set language English\n"
    "set screenx 640\n"
    "set screeny 480\n"
    "set screenbpp 0\n"
    "set numplayers 1\n"
    "set mipmapping 1\n"
    "set fullscreen 1\n"
    "set filtering 1\n"
    "set highdetails 1\n"
    "set gamma 100\n"
    "set assignjoy 0\n"
    "set 44khzsound 1\n"
    "set enablemusic 1\n"
    "set vsync 1\n"
    "set maxfps 60\n"
    "set musicvolume 100\n"
    "set soundvolume 100\n"
    "set p1up 0\nset p1down 0\nset p1left 0\nset p1right 0\nset p1attack 0\nset p1jump 0\nset p1potion 0\n"
    "set p2up 0\nset p2down 0\nset p2left 0\nset p2right 0\nset p2attack 0\nset p2jump 0\nset p2potion 0\n"
    "set joy1 0\nset joy2 0\n"
    "set joy1attack 0\nset joy1jump 1\nset joy1potion 2\nset joy1pause 9\n"
    "set joy2attack 0\nset joy2jump 1\nset joy2potion 2\nset joy2pause 9\n"
    "set netdelay auto\n";

std::string WithPath(std::string text, const std::string& path) {
  size_t at = text.find('@');
  return at == std::string::npos ? text : text.replace(at, 1, path);
}

size_t CountOf(const std::string& text, const char* part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Each of these ends a text after which the program waits for a key.
size_t KeyWaits(const std::string& output) {
  return CountOf(output, "]: ") + CountOf(output, "Press any key to close") + CountOf(output, "Stiskem");
}

bool PathExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

struct ConfigRun {
  std::vector<std::string> environment;   // NAME=value, on top of a locale-free environment
  std::string folder;                     // the program's current folder; empty keeps ours
  std::string keys;                       // one byte per key; Enter (CR) once they run out
  rlim_t fileSizeLimit = RLIM_INFINITY;   // RLIMIT_FSIZE of the program
  std::vector<std::string> arguments;     // after the program's name
  bool closeStandardError = false;        // started as with "2>&-"
  // Called with the output so far whenever more arrives (RunInTerminal only).
  std::function<void(const std::string& output, int master, pid_t child)> watch;
};

// Runs the program with the run's arguments.
[[noreturn]] void ExecConfig(const ConfigRun& run) {
  std::vector<char*> argv = {const_cast<char*>("config")};
  for (const std::string& argument : run.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(CONFIG_PROGRAM, argv.data());
  _exit(127);
}

struct Result {
  std::string output;
  int status = -1;   // as waitpid reports it
  bool timedOut = false;
};

void PrepareChild(const ConfigRun& run) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG", "LANGUAGE"}) unsetenv(name);
  for (const std::string& entry : run.environment) putenv(strdup(entry.c_str()));
  if (!run.folder.empty() && chdir(run.folder.c_str()) != 0) _exit(126);
  rlimit limit = {run.fileSizeLimit, run.fileSizeLimit};
  if (run.fileSizeLimit != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &limit);
  if (run.closeStandardError) close(STDERR_FILENO);
  // A signal that dumps core (SIGQUIT) must not leave a core file behind.
  rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
}

Result Finish(pid_t child, Result result) {
  if (result.timedOut) kill(child, SIGKILL);
  waitpid(child, &result.status, 0);
  return result;
}

// Runs config behind a pseudo-terminal and presses each key only once the
// program shows that it waits for one, so an echo would show in the output.
// The terminal's output processing is off, so "\n" arrives as it was written.
Result RunInTerminal(const ConfigRun& run) {
  Result result;
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child < 0) {
    ADD_FAILURE() << "forkpty: " << strerror(errno);
    return result;
  }
  if (child == 0) {
    termios mode;
    tcgetattr(STDIN_FILENO, &mode);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    PrepareChild(run);
    ExecConfig(run);
  }
  size_t pressed = 0;
  double deadline = Now() + 20.0;
  for (;;) {
    if (Now() > deadline) {
      result.timedOut = true;
      break;
    }
    pollfd entry = {master, POLLIN, 0};
    if (poll(&entry, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t count = read(master, buffer, sizeof buffer);
    if (count <= 0) break;   // EIO once the program has closed the terminal
    result.output.append(buffer, static_cast<size_t>(count));
    if (run.watch) run.watch(result.output, master, child);
    while (pressed < KeyWaits(result.output)) {
      char key = pressed < run.keys.size() ? run.keys[pressed] : '\r';
      if (write(master, &key, 1) != 1) break;
      ++pressed;
    }
  }
  close(master);
  return Finish(child, result);
}

// Runs config with its keys on a pipe, written all at once and then closed.
Result RunWithPipe(const ConfigRun& run) {
  Result result;
  int input[2], output[2];
  if (pipe(input) != 0 || pipe(output) != 0) {
    ADD_FAILURE() << "pipe: " << strerror(errno);
    return result;
  }
  pid_t child = fork();
  if (child == 0) {
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    close(input[0]);
    close(input[1]);
    close(output[0]);
    close(output[1]);
    PrepareChild(run);
    ExecConfig(run);
  }
  close(input[0]);
  close(output[1]);
  signal(SIGPIPE, SIG_IGN);
  if (!run.keys.empty() && write(input[1], run.keys.data(), run.keys.size()) < 0) ADD_FAILURE() << "write";
  close(input[1]);
  double deadline = Now() + 20.0;
  for (;;) {
    if (Now() > deadline) {
      result.timedOut = true;
      break;
    }
    pollfd entry = {output[0], POLLIN, 0};
    if (poll(&entry, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t count = read(output[0], buffer, sizeof buffer);
    if (count <= 0) break;
    result.output.append(buffer, static_cast<size_t>(count));
  }
  close(output[0]);
  return Finish(child, result);
}

bool WriteText(const std::string& path, const std::string& text) {
  return WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

void ExpectExit(const Result& result, int code) {
  EXPECT_FALSE(result.timedOut) << "the program did not end; output so far:\n" << result.output;
  ASSERT_TRUE(WIFEXITED(result.status)) << "status " << result.status;
  EXPECT_EQ(code, WEXITSTATUS(result.status)) << result.output;
}

void ExpectCleanExit(const Result& result) { ExpectExit(result, 0); }

class Configurator : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    configHome = folder + "/config";
    settingsPath = configHome + "/dunmarrow/Dunmarrow.cfg";
  }
  void TearDown() override { RemoveFolder(folder); }
  // A run with its own configuration folder and UTF-8 output.
  ConfigRun MakeRun(const std::string& keys, std::vector<std::string> extra = {"LC_ALL=C.UTF-8"}) {
    ConfigRun run;
    run.environment = extra;
    run.environment.push_back("XDG_CONFIG_HOME=" + configHome);
    run.keys = keys;
    return run;
  }
  std::string folder;
  std::string configHome;
  std::string settingsPath;
};

TEST_F(Configurator, EnglishRunWithEnterEverywhere) {
  // A terminal may send CR or LF for Enter; both take the default.
  Result result = RunInTerminal(MakeRun("\r\n\r\n\r"));
  ExpectCleanExit(result);
  EXPECT_EQ(BANNER + WithPath(ENGLISH_RUN, settingsPath), result.output);
  EXPECT_EQ(DEFAULTS_FILE, ReadWholeFile(settingsPath));
}

TEST_F(Configurator, CzechAfterCestina) {
  Result result = RunInTerminal(MakeRun("2\r\r\r\r"));
  ExpectCleanExit(result);
  EXPECT_EQ(BANNER + WithPath(CZECH_RUN, settingsPath), result.output);
  std::string file = ReadWholeFile(settingsPath);
  EXPECT_EQ(0u, file.find("set language Cestina\n")) << file;
}

TEST_F(Configurator, AutodetectsCzechFromTheLocale) {
  // Only C.UTF-8 may be installed: the Czech messages locale is read from LANG
  // while the characters come from LC_CTYPE.
  Result result = RunInTerminal(MakeRun("\r\r\r\r\r", {"LANG=cs_CZ.UTF-8", "LC_CTYPE=C.UTF-8"}));
  ExpectCleanExit(result);
  EXPECT_NE(std::string::npos, result.output.find("3: Autodetection: Cestina\n")) << result.output;
  EXPECT_NE(std::string::npos, result.output.find("\n\nVyberte rozlišení:\n")) << result.output;
  EXPECT_EQ(0u, ReadWholeFile(settingsPath).find("set language Cestina\n"));
}

TEST_F(Configurator, InvalidKeysRepeatTheQuestion) {
  Result result = RunInTerminal(MakeRun("\r5a2\r\r\r"));
  ExpectCleanExit(result);
  const std::string options = "1: 640x480\n2: 800x600\n3: 1024x768\n4: 1280x1024\n";
  const std::string invalid = "INCORRECT OPTION! These are the correct options:\n";
  const std::string expected = "Select resolution:\n" + options + "Enter your option [1]: 5\n" + invalid +
                               options + "Enter your option [1]: a\n" + invalid + options +
                               "Enter your option [1]: 2\n\nSelect color depth:\n";
  EXPECT_NE(std::string::npos, result.output.find(expected)) << result.output;
  std::string file = ReadWholeFile(settingsPath);
  EXPECT_NE(std::string::npos, file.find("set screenx 800\nset screeny 600\n")) << file;
}

TEST_F(Configurator, UnaskedOptionsPassThrough) {
  ASSERT_TRUE(WriteText(settingsPath,
                        "set language Cestina set screenx 1152 set screeny 864 set screenbpp 0\n"
                        "set numplayers 2 set mipmapping 0 set fullscreen 0 set filtering 0\n"
                        "set highdetails 0 set gamma 120 set assignjoy 1 set 44khzsound 0\n"
                        "set mykey 5\n"
                        "set enablemusic 0 set vsync 0 set maxfps 144 set p2attack 102 set joy2 2\n"));
  // Keep the language, then Enter: 1152x864 has no answer of its own, so it is offered as it is.
  Result result = RunInTerminal(MakeRun("4\r\r\r\r"));
  ExpectCleanExit(result);
  EXPECT_NE(std::string::npos, result.output.find("4: Don't change (Cestina)\n")) << result.output;
  EXPECT_NE(std::string::npos, result.output.find("Vyberte rozlišení:\n")) << result.output;
  EXPECT_NE(std::string::npos, result.output.find("4: 1280x1024\n5: Neměnit (1152x864)\nZadejte vaší volbu [5]: 5\n"));
  EXPECT_NE(std::string::npos, result.output.find("2: Ne\nZadejte vaší volbu [2]: 2\n"));
  EXPECT_EQ("set language Cestina\n"
            "set screenx 1152\n"
            "set screeny 864\n"
            "set screenbpp 0\n"
            "set numplayers 2\n"
            "set mipmapping 0\n"
            "set fullscreen 0\n"
            "set filtering 0\n"
            "set highdetails 0\n"
            "set gamma 120\n"
            "set assignjoy 1\n"
            "set 44khzsound 0\n"
            "set enablemusic 0\n"
            "set vsync 0\n"
            "set maxfps 144\n"
            "set musicvolume 100\n"
            "set soundvolume 100\n"
            "set p1up 0\nset p1down 0\nset p1left 0\nset p1right 0\nset p1attack 0\nset p1jump 0\nset p1potion 0\n"
            "set p2up 0\nset p2down 0\nset p2left 0\nset p2right 0\nset p2attack 102\nset p2jump 0\nset p2potion 0\n"
            "set joy1 0\nset joy2 2\n"
            "set joy1attack 0\nset joy1jump 1\nset joy1potion 2\nset joy1pause 9\n"
            "set joy2attack 0\nset joy2jump 1\nset joy2potion 2\nset joy2pause 9\n"
            "set netdelay auto\n"
            "set mykey 5\n",
            ReadWholeFile(settingsPath));
}

TEST_F(Configurator, DefaultsFollowTheFile) {
  ASSERT_TRUE(WriteText(settingsPath, "set screenx 1024 set screeny 768 set screenbpp 32 set fullscreen 0\n"));
  Result result = RunInTerminal(MakeRun("1\r\r\r\r"));
  ExpectCleanExit(result);
  EXPECT_NE(std::string::npos, result.output.find("Enter your option [3]: 3\n\nSelect color depth:"));
  EXPECT_NE(std::string::npos, result.output.find("Enter your option [2]: 2\n\nPlay in full-screen?"));
  EXPECT_NE(std::string::npos, result.output.find("2: No\nEnter your option [2]: 2\n"));
  std::string file = ReadWholeFile(settingsPath);
  EXPECT_NE(std::string::npos, file.find("set screenx 1024\nset screeny 768\nset screenbpp 32\n")) << file;
  EXPECT_NE(std::string::npos, file.find("set fullscreen 0\n")) << file;
}

TEST_F(Configurator, FailedSaveAsksForTwoKeys) {
  // The settings file is a link into a folder that does not exist: it reads
  // as missing (the defaults), and the save cannot go anywhere.
  ASSERT_TRUE(MakeFolders(configHome + "/dunmarrow"));
  ASSERT_EQ(0, symlink((folder + "/gone/Dunmarrow.cfg").c_str(), settingsPath.c_str()));
  Result result = RunInTerminal(MakeRun("\r\r\r\rxy"));
  ExpectExit(result, 1);
  const std::string tail =
      "Enter your option [1]: 1\n"
      "\n"
      "ERROR: Couldn't save settings to:\n" +
      settingsPath + "\n(" + folder + "/gone: not a folder)\n"
      "\n"
      "Press any key to close\n"
      "Press any key to close";
  ASSERT_GE(result.output.size(), tail.size());
  EXPECT_EQ(tail, result.output.substr(result.output.size() - tail.size())) << result.output;
  EXPECT_FALSE(PathExists(folder + "/gone"));
}

TEST_F(Configurator, CzechErrorLine) {
  ASSERT_TRUE(MakeFolders(configHome + "/dunmarrow"));
  ASSERT_EQ(0, symlink((folder + "/gone/Dunmarrow.cfg").c_str(), settingsPath.c_str()));
  Result result = RunInTerminal(MakeRun("2\r\r\r\r\r"));
  ExpectExit(result, 1);
  EXPECT_NE(std::string::npos,
            result.output.find("CHYBA: Nepodařilo se uložit nastavení do:\n" + settingsPath + "\n(" + folder +
                               "/gone: not a folder)\n\nStiskem libovolné klávesy ukončete\nStiskem libovolné klávesy ukončete"))
      << result.output;
}

// The game's rule: no usable settings folder, or a settings file that is
// there but cannot be read, is said at once; nothing is asked or written,
// and nothing lands in the folder the program was started in.
TEST_F(Configurator, NoUsableSettingsFileIsSaidAndNothingIsWritten) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    const char* said;
  };
  const std::string start = folder + "/start";
  const Case cases[] = {
      {"the folder is a file", [&] { ASSERT_TRUE(WriteText(configHome + "/dunmarrow", "not a folder")); },
       "ERROR: No usable settings folder ("},
      {"the file is a folder", [&] { ASSERT_TRUE(MakeFolders(settingsPath)); },
       "ERROR: Couldn't read the settings file "},
      {"the file is a FIFO", [&] {
         ASSERT_TRUE(MakeFolders(configHome + "/dunmarrow"));
         ASSERT_EQ(0, mkfifo(settingsPath.c_str(), 0644));
       },
       "ERROR: Couldn't read the settings file "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveFolder(configHome);
    RemoveFolder(start);
    ASSERT_TRUE(MakeFolders(start));
    c.prepare();
    ConfigRun run = MakeRun("");
    run.folder = start;
    Result result = RunInTerminal(run);
    EXPECT_FALSE(result.timedOut) << result.output;
    ASSERT_TRUE(WIFEXITED(result.status)) << result.status;
    EXPECT_EQ(1, WEXITSTATUS(result.status));
    EXPECT_NE(std::string::npos, result.output.find(c.said)) << result.output;
    EXPECT_EQ(std::string::npos, result.output.find("Select language")) << result.output;
    EXPECT_FALSE(PathExists(start + "/Dunmarrow.cfg"));
  }
}

TEST_F(Configurator, KeysFromAPipe) {
  // The same answers as the Czech terminal run; the end of input is Enter.
  Result result = RunWithPipe(MakeRun("21"));
  ExpectCleanExit(result);
  EXPECT_EQ(BANNER + WithPath(CZECH_RUN, settingsPath), result.output);
}

TEST_F(Configurator, PlainLettersOnAnAsciiTerminal) {
  Result result = RunWithPipe(MakeRun("2", {"LC_ALL=C"}));
  ExpectCleanExit(result);
  for (const char* line : {"Vyberte rozliseni:\n", "1: 16 bitu\n", "Hrat v celoobrazovkovem rezimu?\n",
                           "Zadejte vasi volbu [1]: 1\n", "Nastaveni se ulozilo uspesne do:\n",
                           "Stiskem libovolne klavesy ukoncete"}) {
    EXPECT_NE(std::string::npos, result.output.find(line)) << line;
  }
  for (unsigned char byte : result.output) {
    if (byte >= 0x80) {
      ADD_FAILURE() << "not plain ASCII:\n" << result.output;
      break;
    }
  }
}

TEST_F(Configurator, EmptyPipeTakesEveryDefault) {
  Result result = RunWithPipe(MakeRun(""));
  ExpectCleanExit(result);
  EXPECT_EQ(BANNER + WithPath(ENGLISH_RUN, settingsPath), result.output);
  EXPECT_EQ(DEFAULTS_FILE, ReadWholeFile(settingsPath));
}

// Runs config behind a pseudo-terminal until it waits for its first key, with
// a handle of our own on the terminal to see its mode.
struct WaitingConfig {
  int master = -1;
  int terminal = -1;
  pid_t child = -1;
  std::string output;
  bool Start(const ConfigRun& run) {
    child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0) return false;
    if (child == 0) {
      PrepareChild(run);
      ExecConfig(run);
    }
    terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    double deadline = Now() + 20.0;
    while (KeyWaits(output) == 0 && Now() < deadline) {
      pollfd entry = {master, POLLIN, 0};
      if (poll(&entry, 1, 100) <= 0) continue;
      char buffer[4096];
      ssize_t count = read(master, buffer, sizeof buffer);
      if (count <= 0) break;
      output.append(buffer, static_cast<size_t>(count));
    }
    return terminal >= 0 && KeyWaits(output) == 1;
  }
  // ECHO and ICANON as the terminal has them now.
  tcflag_t Mode() const {
    termios mode{};
    tcgetattr(terminal, &mode);
    return mode.c_lflag & (ECHO | ICANON);
  }
  ~WaitingConfig() {
    if (child > 0 && waitpid(child, nullptr, WNOHANG) == 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (terminal >= 0) close(terminal);
    if (master >= 0) close(master);
  }
};

// Every signal that ends the program at a question puts the terminal back
// first, SIGQUIT (Ctrl-\) too, and the program still dies of it.
TEST_F(Configurator, TerminalModeComesBackAfterASignal) {
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signalNumber));
    WaitingConfig config;
    ASSERT_TRUE(config.Start(MakeRun(""))) << config.output;
    EXPECT_EQ(0u, config.Mode()) << "echo or line mode on while waiting for a key";
    kill(config.child, signalNumber);
    int status = 0;
    waitpid(config.child, &status, 0);
    config.child = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "status " << status;
    EXPECT_EQ(static_cast<tcflag_t>(ECHO | ICANON), config.Mode());
  }
}

// Ctrl-Z at a question: the terminal as it was while stopped, the key mode
// back once continued, and the question still answered.
TEST_F(Configurator, SuspendGivesTheTerminalBackAndContinueTakesItAgain) {
  WaitingConfig config;
  ASSERT_TRUE(config.Start(MakeRun(""))) << config.output;
  kill(config.child, SIGTSTP);
  int status = 0;
  ASSERT_EQ(config.child, waitpid(config.child, &status, WUNTRACED));
  ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
  EXPECT_EQ(static_cast<tcflag_t>(ECHO | ICANON), config.Mode()) << "the terminal stayed raw while stopped";
  kill(config.child, SIGCONT);
  double deadline = Now() + 10.0;
  while (config.Mode() != 0 && Now() < deadline) usleep(10000);
  EXPECT_EQ(0u, config.Mode()) << "the key mode did not come back";
  // The program goes on: four answers and the closing key end it.
  for (char key : std::string("1\r\r\r\r")) ASSERT_EQ(1, write(config.master, &key, 1));
  deadline = Now() + 20.0;
  pid_t done = 0;
  while ((done = waitpid(config.child, &status, WNOHANG)) == 0 && Now() < deadline) {
    pollfd entry = {config.master, POLLIN, 0};
    char buffer[4096];
    if (poll(&entry, 1, 100) > 0 && read(config.master, buffer, sizeof buffer) <= 0) break;
  }
  if (done == 0) done = waitpid(config.child, &status, 0);
  config.child = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_NE(std::string::npos, ReadWholeFile(settingsPath).find("set language English\n"));
}

// Input that never ends and never answers (a zero device, here a pipe that
// is kept full of zero bytes): the program gives up after a bounded number
// of wrong answers instead of printing for ever.
TEST_F(Configurator, EndlessInvalidInputGivesUp) {
  int input[2], output[2];
  ASSERT_EQ(0, pipe(input));
  ASSERT_EQ(0, pipe(output));
  const pid_t writer = fork();
  if (writer == 0) {
    close(input[0]);
    signal(SIGPIPE, SIG_DFL);
    const std::vector<char> zeros(4096, '\0');
    for (;;) {
      if (write(input[1], zeros.data(), zeros.size()) < 0) _exit(0);
    }
  }
  close(input[1]);
  ConfigRun run = MakeRun("");
  const pid_t child = fork();
  if (child == 0) {
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    close(input[0]);
    close(output[0]);
    close(output[1]);
    PrepareChild(run);
    ExecConfig(run);
  }
  close(input[0]);
  close(output[1]);
  std::string text;
  const double deadline = Now() + 20.0;
  bool timedOut = false;
  for (;;) {
    if (Now() > deadline || text.size() > (1u << 20)) {
      timedOut = true;
      kill(child, SIGKILL);
      break;
    }
    pollfd entry = {output[0], POLLIN, 0};
    if (poll(&entry, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t count = read(output[0], buffer, sizeof buffer);
    if (count <= 0) break;
    text.append(buffer, static_cast<size_t>(count));
  }
  close(output[0]);
  int status = 0;
  waitpid(child, &status, 0);
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  ASSERT_FALSE(timedOut) << text.size() << " bytes printed and still going";
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(1, WEXITSTATUS(status));
  EXPECT_NE(std::string::npos, text.find("Too many incorrect options in a row")) << text.substr(text.size() - 300);
  EXPECT_FALSE(PathExists(settingsPath));
}

// A save past the file-size limit: the write fails with its message, instead of
// SIGXFSZ killing the program, and no temporary file stays.
TEST_F(Configurator, FileSizeLimitFailsTheSaveWithItsMessage) {
  ASSERT_TRUE(WriteText(settingsPath, "set screenx 800\n"));
  ConfigRun run = MakeRun("\r\r\r\rxy");
  run.fileSizeLimit = 64;
  Result result = RunInTerminal(run);
  ExpectExit(result, 1);
  EXPECT_NE(std::string::npos, result.output.find("ERROR: Couldn't save settings to:\n" + settingsPath))
      << result.output;
  EXPECT_EQ("set screenx 800\n", ReadWholeFile(settingsPath));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(configHome + "/dunmarrow"))
    if (entry.path().filename().string().find(SAVE_TEMPORARY_MARK) != std::string::npos) left.push_back(entry.path());
  EXPECT_TRUE(left.empty()) << left[0];
}

// Enter at the depth question keeps what the file holds; 16 and 32 have answers of their own.
TEST_F(Configurator, DepthDefaultIsWhatTheFileHolds) {
  struct Case {
    const char* file;
    const char* offered;   // the options' tail and the prompt
    const char* written;
  };
  const Case cases[] = {
      {"set screenbpp 0\n", "2: 32 bits\n3: Don't change (the desktop's depth)\nEnter your option [3]: 3\n",
       "set screenbpp 0\n"},
      {"set screenbpp 24\n", "2: 32 bits\n3: Don't change (24 bits)\nEnter your option [3]: 3\n", "set screenbpp 24\n"},
      {"set screenbpp 16\n", "2: 32 bits\nEnter your option [1]: 1\n", "set screenbpp 16\n"},
      {"set screenbpp 32\n", "2: 32 bits\nEnter your option [2]: 2\n", "set screenbpp 32\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(WriteText(settingsPath, c.file));
    Result result = RunInTerminal(MakeRun("1\r\r\r\r"));
    ExpectCleanExit(result);
    EXPECT_NE(std::string::npos, result.output.find(std::string("Select color depth:\n1: 16 bits\n") + c.offered))
        << result.output;
    EXPECT_NE(std::string::npos, ReadWholeFile(settingsPath).find(c.written)) << ReadWholeFile(settingsPath);
  }
}

// Enter at the resolution question keeps the size the file holds: one the
// list has is its answer, any other (a size the game set) is offered as it is.
TEST_F(Configurator, ResolutionDefaultIsWhatTheFileHolds) {
  struct Case {
    const char* file;
    const char* keys;      // language, resolution, depth, full screen
    const char* offered;   // the options' tail and the prompt
    const char* written;
  };
  const Case cases[] = {
      {"set screenx 1920\nset screeny 1080\n", "1\r\r\r", "4: 1280x1024\n5: Don't change (1920x1080)\nEnter your option [5]: 5\n",
       "set screenx 1920\nset screeny 1080\n"},
      {"set screenx 1024\nset screeny 600\n", "1\r\r\r", "4: 1280x1024\n5: Don't change (1024x600)\nEnter your option [5]: 5\n",
       "set screenx 1024\nset screeny 600\n"},
      {"set screenx 1280\nset screeny 720\n", "1\r\r\r", "4: 1280x1024\n5: Don't change (1280x720)\nEnter your option [5]: 5\n",
       "set screenx 1280\nset screeny 720\n"},
      {"set screenx 1920\nset screeny 1080\n", "13\r\r", "5: Don't change (1920x1080)\nEnter your option [5]: 3\n",
       "set screenx 1024\nset screeny 768\n"},
      {"set screenx 800\nset screeny 600\n", "1\r\r\r", "4: 1280x1024\nEnter your option [2]: 2\n",
       "set screenx 800\nset screeny 600\n"},
      // 5 is no answer when the size is one of the list's.
      {"set screenx 1280\nset screeny 1024\n", "15\r\r\r", "4: 1280x1024\nEnter your option [4]: 5\nINCORRECT OPTION!",
       "set screenx 1280\nset screeny 1024\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + std::string(" ") + c.keys);
    ASSERT_TRUE(WriteText(settingsPath, c.file));
    Result result = RunInTerminal(MakeRun(c.keys));
    ExpectCleanExit(result);
    EXPECT_NE(std::string::npos, result.output.find(c.offered)) << result.output;
    EXPECT_NE(std::string::npos, ReadWholeFile(settingsPath).find(c.written)) << ReadWholeFile(settingsPath);
  }
}

// Options: help and version answer; anything else is said with the usage and
// ends with 2 before any question. The banner names the same version.
TEST_F(Configurator, OptionsAndVersion) {
  struct Case {
    std::vector<std::string> arguments;
    int code;
    const char* shown;
  };
  const std::string version = std::string("Korvath Dunmarrow Configurator ") + DUNMARROW_VERSION + "\n";
  const Case cases[] = {
      {{"--version"}, 0, version.c_str()},
      {{"--help"}, 0, "Usage: dunmarrow-config [--help] [--version] [--keys]\n"},
      {{"--bogus"}, 2, "dunmarrow-config: unknown option \"--bogus\"\nUsage: dunmarrow-config"},
      {{"-x", "--help"}, 2, "unknown option \"-x\""},
      {{"extra"}, 2, "unknown option \"extra\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    ConfigRun run = MakeRun("");
    run.arguments = c.arguments;
    Result result = RunInTerminal(run);
    ExpectExit(result, c.code);
    EXPECT_NE(std::string::npos, result.output.find(c.shown)) << result.output;
    EXPECT_EQ(std::string::npos, result.output.find("Select language")) << result.output;
    EXPECT_FALSE(PathExists(settingsPath));
  }
  EXPECT_EQ(0u, std::string(BANNER).find(version));
}

// Values the file holds that cannot be used are said, with the value used
// instead, and that value is what the configurator writes back.
TEST_F(Configurator, BadValuesAreSaidAndNotWritten) {
  ASSERT_TRUE(WriteText(settingsPath, "\xEF\xBB\xBFset language Cestina\nset gamma banana\nset numplayers 7\n"));
  Result result = RunInTerminal(MakeRun("4\r\r\r\r"));
  ExpectCleanExit(result);
  for (const std::string& said : {settingsPath + ": gamma \"banana\" is not a number; 100 is used instead.\n",
                                 settingsPath + ": numplayers \"7\" is not 1 or 2; 1 is used instead.\n"}) {
    EXPECT_EQ(1u, CountOf(result.output, said.c_str())) << said << "\nin\n" << result.output;
  }
  // The byte-order mark hid nothing: the kept language is Cestina.
  EXPECT_NE(std::string::npos, result.output.find("4: Don't change (Cestina)\n")) << result.output;
  const std::string file = ReadWholeFile(settingsPath);
  EXPECT_EQ(0u, file.find("set language Cestina\n")) << file;
  EXPECT_NE(std::string::npos, file.find("set gamma 100\n")) << file;
  EXPECT_NE(std::string::npos, file.find("set numplayers 1\n")) << file;
}

// Another program saves while config waits at its questions: every answer
// given is written, also one equal to what the file held at the start, and
// what config did not ask about keeps the other program's value.
TEST_F(Configurator, AnswersWinOverASaveMadeWhileWaiting) {
  ASSERT_TRUE(WriteText(settingsPath, "set screenx 640\nset screeny 480\nset fullscreen 1\n"));
  WaitingConfig config;
  ASSERT_TRUE(config.Start(MakeRun(""))) << config.output;
  ASSERT_TRUE(WriteText(settingsPath, "set screenx 1024\nset screeny 768\nset fullscreen 0\nset gamma 120\n"));
  // English, 640x480, 16 bits, full screen yes, then the closing key.
  for (char key : std::string("1111x")) ASSERT_EQ(1, write(config.master, &key, 1));
  int status = 0;
  pid_t done = 0;
  const double deadline = Now() + 20.0;
  while ((done = waitpid(config.child, &status, WNOHANG)) == 0 && Now() < deadline) {
    pollfd entry = {config.master, POLLIN, 0};
    char buffer[4096];
    if (poll(&entry, 1, 100) > 0 && read(config.master, buffer, sizeof buffer) <= 0) break;
  }
  if (done == 0) done = waitpid(config.child, &status, 0);
  config.child = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  const std::string file = ReadWholeFile(settingsPath);
  for (const char* line : {"set screenx 640\n", "set screeny 480\n", "set screenbpp 16\n", "set fullscreen 1\n",
                           "set gamma 120\n"}) {
    EXPECT_NE(std::string::npos, file.find(line)) << line << " missing from\n" << file;
  }
}

// A lock another program holds: config waits as long as it takes, saying who
// holds it and that Ctrl-C gives up; Ctrl-C then saves nothing and ends with 1.
TEST_F(Configurator, AHeldLockIsWaitedForUntilLetGoOrGivenUp) {
  ASSERT_TRUE(MakeFolders(configHome + "/dunmarrow"));
  const std::string lockName = configHome + "/dunmarrow/Dunmarrow.lock";
  const std::string waiting = lockName + " is held by process " + std::to_string(getpid()) +
                              " (configurator_te); waiting until it is let go (Ctrl-C gives up).\n";
  struct Case {
    const char* what;
    bool giveUp;   // Ctrl-C at the waiting line; else the lock is let go there
  };
  for (const Case& c : {Case{"let go", false}, Case{"Ctrl-C", true}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteText(settingsPath, "set screenx 800\nset screeny 600\n"));
    int holder = open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);   // not the program's too
    ASSERT_GE(holder, 0);
    ASSERT_EQ(0, flock(holder, LOCK_EX));
    std::string fileWhileWaiting;
    bool interrupted = false;
    ConfigRun run = MakeRun("1\r\r\r");
    run.watch = [&](const std::string& output, int master, pid_t) {
      if (holder < 0 || interrupted || output.find("waiting until it is let go") == std::string::npos) return;
      fileWhileWaiting = ReadWholeFile(settingsPath);
      if (c.giveUp) {
        const char interrupt = '\x03';   // the terminal's Ctrl-C
        EXPECT_EQ(1, write(master, &interrupt, 1));
        interrupted = true;
        // Released only after the program is gone: it must not save meanwhile.
        return;
      }
      close(holder);
      holder = -1;
    };
    Result result = RunInTerminal(run);
    if (holder >= 0) close(holder);
    EXPECT_NE(std::string::npos, result.output.find(waiting)) << result.output;
    EXPECT_EQ("set screenx 800\nset screeny 600\n", fileWhileWaiting) << "saved while the lock was held";
    if (c.giveUp) {
      ExpectExit(result, 1);
      EXPECT_NE(std::string::npos, result.output.find("Nothing was saved.\n")) << result.output;
      EXPECT_EQ(std::string::npos, result.output.find("saved successfully")) << result.output;
      EXPECT_EQ("set screenx 800\nset screeny 600\n", ReadWholeFile(settingsPath));
    } else {
      ExpectCleanExit(result);
      EXPECT_NE(std::string::npos, result.output.find("saved successfully")) << result.output;
      EXPECT_NE(std::string::npos, ReadWholeFile(settingsPath).find("set language English\nset screenx 800\nset screeny 600\n"));
    }
  }
}

// A lock file that cannot be locked (a folder in its place) is said once, and
// the save goes on without it.
TEST_F(Configurator, AnUnusableLockFileIsSaidAndTheSaveGoesOn) {
  ASSERT_TRUE(MakeFolders(configHome + "/dunmarrow/Dunmarrow.lock"));
  Result result = RunInTerminal(MakeRun(""));
  ExpectCleanExit(result);
  const std::string said = configHome + "/dunmarrow/Dunmarrow.lock: a folder, not a file; saving " + settingsPath +
                           " without the lock";
  EXPECT_EQ(1u, CountOf(result.output, said.c_str())) << result.output;
  EXPECT_EQ(DEFAULTS_FILE, ReadWholeFile(settingsPath));
}

// Started with standard error closed, the next file opened would take its
// number and every message would be written into that file: here the lock
// file, while a bad value is said.
TEST_F(Configurator, ClosedStandardErrorTakesNoMessageIntoAFile) {
  ASSERT_TRUE(MakeFolders(configHome + "/dunmarrow"));
  const std::string lockName = configHome + "/dunmarrow/Dunmarrow.lock";
  int holder = open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);   // not the program's too
  ASSERT_GE(holder, 0);
  ASSERT_EQ(0, flock(holder, LOCK_EX));
  ASSERT_TRUE(WriteText(settingsPath, "set gamma banana\n"));
  ConfigRun run = MakeRun("");
  run.closeStandardError = true;
  run.watch = [&](const std::string& output, int, pid_t) {
    if (holder >= 0 && output.find("waiting until it is let go") != std::string::npos) {
      close(holder);
      holder = -1;
    }
  };
  Result result = RunInTerminal(run);
  if (holder >= 0) close(holder);
  ExpectCleanExit(result);
  EXPECT_EQ("", ReadWholeFile(lockName));
  EXPECT_EQ(DEFAULTS_FILE, ReadWholeFile(settingsPath));
  EXPECT_EQ(std::string::npos, result.output.find("is not a number")) << result.output;
}

}  // namespace

namespace {

// The user's files that look like a save's temporary file stay, however old;
// a leftover of a killed save (its maker gone) goes.
TEST_F(Configurator, ASaveRemovesOnlyTheLeftoversOfKilledSaves) {
  ASSERT_TRUE(MakeFolders(configHome + "/dunmarrow"));
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string base = configHome + "/dunmarrow/Dunmarrow.cfg";
  const std::string leftover = base + SAVE_TEMPORARY_MARK + std::to_string(gone) + ".AbC123";
  const std::vector<std::string> mine = {base + ".tmpbackup", base + ".tmp.saved", base + ".tmpAbC123",
                                         base + SAVE_TEMPORARY_MARK + "1.AbC123"};
  struct timespec old[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
  for (const std::string& name : mine) ASSERT_TRUE(WriteText(name, "mine"));
  ASSERT_TRUE(WriteText(leftover, "set scr"));
  for (const std::string& name : mine) ASSERT_EQ(0, utimensat(AT_FDCWD, name.c_str(), old, 0));
  Result result = RunInTerminal(MakeRun(""));
  ExpectCleanExit(result);
  for (const std::string& name : mine) EXPECT_EQ("mine", ReadWholeFile(name)) << name;
  EXPECT_FALSE(PathExists(leftover));
}

// CR-only, CR LF and LF files alike: every line is read, and notes and keys
// of other versions stay through the configurator's save.
TEST_F(Configurator, EveryLineEndKeepsEveryLine) {
  for (const char* end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    const std::string e = end;
    ASSERT_TRUE(WriteText(settingsPath, "# my note" + e + "set language Cestina" + e + "set mykey 5" + e +
                                            "set screenbpp 24" + e + "set numplayers 2" + e));
    Result result = RunInTerminal(MakeRun("4\r\r\r\r"));
    ExpectCleanExit(result);
    EXPECT_NE(std::string::npos, result.output.find("4: Don't change (Cestina)\n")) << result.output;
    EXPECT_NE(std::string::npos, result.output.find("3: Neměnit (24 bitů)")) << result.output;
    const std::string file = ReadWholeFile(settingsPath);
    for (const std::string& line : {"# my note" + e, "set mykey 5" + e, std::string("set screenbpp 24\n"),
                                    std::string("set numplayers 2\n"), std::string("set language Cestina\n")})
      EXPECT_NE(std::string::npos, file.find(line)) << testing::PrintToString(line) << " missing from\n" << file;
  }
}

// A file the settings cannot be is said once and left as it is: nothing is asked.
TEST_F(Configurator, UtfSixteenFileIsSaidAndLeftAlone) {
  std::string wide = "\xFF\xFE";
  for (char c : std::string("set screenx 800\n")) wide += std::string(1, c) + '\0';
  ASSERT_TRUE(WriteText(settingsPath, wide));
  Result result = RunInTerminal(MakeRun("x"));
  ExpectExit(result, 1);
  EXPECT_EQ(1u, CountOf(result.output, "UTF-16")) << result.output;
  EXPECT_EQ(std::string::npos, result.output.find("Select resolution")) << result.output;
  EXPECT_EQ(wide, ReadWholeFile(settingsPath));
}

}  // namespace

namespace {

// --keys: each action of both players, a key each; a key that already serves
// another action is refused and asked again; Backspace gives back the usual keys.
TEST_F(Configurator, KeysAreAskedOneActionAtATime) {
  ASSERT_TRUE(WriteText(settingsPath, "set p2jump 104\nset numplayers 2\n"));
  ConfigRun run = MakeRun("2" "F" "d" "\r" "g" "\r\r\r\r" "\r\r\r\r\r" "\x7f" "\r");
  run.arguments = {"--keys"};
  Result result = RunInTerminal(run);
  ExpectCleanExit(result);
  EXPECT_NE(std::string::npos, result.output.find("Player 1, up [usual: keypad 8, up, 0]: f\n")) << result.output;
  EXPECT_NE(std::string::npos, result.output.find("d already serves right of player 2; choose another key.")) << result.output;
  EXPECT_NE(std::string::npos, result.output.find("Player 2, jump [h]: usual: tab\n")) << result.output;
  EXPECT_EQ(std::string::npos, result.output.find("Select language")) << result.output;
  const std::string file = ReadWholeFile(settingsPath);
  for (const char* line : {"set p1up 102\n", "set p1down 0\n", "set p1left 103\n", "set p2jump 0\n", "set numplayers 2\n"})
    EXPECT_NE(std::string::npos, file.find(line)) << line << " in\n" << file;
}

// A wrong answer is echoed as it was typed, in the key dialogue too.
TEST_F(Configurator, AWrongLetterIsEchoedAsTyped) {
  ConfigRun run = MakeRun("kx1");
  run.arguments = {"--keys"};
  Result result = RunInTerminal(run);
  ExpectCleanExit(result);
  EXPECT_NE(std::string::npos, result.output.find("Enter your option [1]: k\nINCORRECT OPTION!")) << result.output;
  EXPECT_NE(std::string::npos, result.output.find("Enter your option [1]: x\nINCORRECT OPTION!")) << result.output;
  EXPECT_EQ(std::string::npos, result.output.find(": 59\n")) << result.output;
}

// The longest language name the settings keep is offered and saved whole.
TEST_F(Configurator, ALanguageOf31CharactersIsKeptWhole) {
  const std::string name31 = "Abcdefghijklmnopqrstuvwxyz01234";
  ASSERT_TRUE(WriteText(settingsPath, "set language " + name31 + "\n"));
  Result result = RunInTerminal(MakeRun("4\r\r\r"));
  ExpectCleanExit(result);
  EXPECT_NE(std::string::npos, result.output.find("4: Don't change (" + name31 + ")\n")) << result.output;
  EXPECT_EQ(0u, ReadWholeFile(settingsPath).find("set language " + name31 + "\n")) << ReadWholeFile(settingsPath);
}

TEST_F(Configurator, KeysRestoredInCzech) {
  ASSERT_TRUE(WriteText(settingsPath, "set language Cestina\nset p1attack 102\nset joy1pause 4\n"));
  ConfigRun run = MakeRun("3");
  run.arguments = {"--keys"};
  Result result = RunWithPipe(run);
  ExpectCleanExit(result);
  EXPECT_NE(std::string::npos, result.output.find("Změnit ovládání?")) << result.output;
  EXPECT_NE(std::string::npos, result.output.find("Výchozí klávesy jsou zpět.")) << result.output;
  const std::string file = ReadWholeFile(settingsPath);
  EXPECT_NE(std::string::npos, file.find("set p1attack 0\n")) << file;
  EXPECT_NE(std::string::npos, file.find("set joy1pause 4\n")) << file;   // the buttons are the options page's
}

}  // namespace
