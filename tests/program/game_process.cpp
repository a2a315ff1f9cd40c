/*
 * Runs a program as a child process for tests: it prepares scratch folders, a copy of the program
 * and its data, and a settings file, then starts the program and drives its window through helper
 * tools. GameRun::Start forks the child and keeps its pid, which the later calls poll, wait on or
 * kill; reaping the child sets pid back to -1 and leaves the result in exitCode. WriteSettings has
 * to come before Start if the program is to read those settings at startup. The window calls go
 * through RunProgram, which runs a short-lived helper under a time limit and collects its standard
 * output.
 */
#include "tests/program/game_process.h"

#include "tests/program/x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  std::string pattern = (fs::temp_directory_path() / "dm_program_XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp writes the chosen name over the X's in place, hence the writable, null-terminated
  // buffer. On failure path is not assigned.
  if (mkdtemp(buffer.data())) path = buffer.data();
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::error_code ignored;
  if (!path.empty()) fs::remove_all(path, ignored);
}

std::string BinFolder() {
  const char* bin = std::getenv("DUNMARROW_BIN_DIR");
  return bin ? bin : "";
}

void CopyFolder(const std::string& from, const std::string& to) {
  fs::create_directories(to);
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    // Tests beside this one take screenshots in the build's program folder
    // and remove them again: a copy holds none of them, whole or half-written.
    const std::string name = entry.path().filename().string();
    if (name.rfind("screenshot", 0) == 0) continue;
    fs::copy(entry.path(), fs::path(to) / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}

std::string CopyOfTheGame(const std::string& folder) {
  const std::string bin = folder + "/bin";
  fs::create_directories(bin);
  // Without an overwrite option copy_file throws if the target exists, so the folder must not
  // already hold a copy.
  fs::copy_file(BinFolder() + "/Dunmarrow", bin + "/Dunmarrow");
  for (const char* data : {"texts", "models", "textures", "sounds", "music", "maps"})
    CopyFolder(BinFolder() + "/" + data, bin + "/" + data);
  return bin;
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool FileExists(const std::string& path) { return fs::exists(path); }

// Entries count from 0 over non-empty lines, so blank lines and the gap inside a CR LF pair take
// no number. For "a\r\n\r\nb|c", entry 1 is "b" and "c" with a line break between them. An entry
// past the end gives an empty string.
std::string LanguageEntry(const std::string& lngPath, int entry) {
  std::string text = ReadWholeFile(lngPath);
  int index = 0;
  std::string line;
  for (size_t i = 0; i <= text.size(); ++i) {
    // The loop goes one step past the text and supplies a line end there, so a last line without
    // one is still counted.
    char c = i < text.size() ? text[i] : '\n';
    if (c == '\n' || c == '\r') {
      if (!line.empty()) {
        if (index == entry) return line;
        ++index;
      }
      line.clear();
    } else {
      line += c == '|' ? '\n' : c;
    }
  }
  return "";
}

// Each '%' and the one character after it form a placeholder: "%d of %s, 100%%" with "3" and "x"
// gives "3 of x, 100%". A width is not understood: "%02d" would leave "2d" behind the argument.
// Placeholders beyond the arguments vanish, and a lone '%' at the end is kept.
std::string FillFormat(const std::string& format, const std::vector<std::string>& arguments) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == '%') {
        out += '%';
      } else if (next < arguments.size()) {
        out += arguments[next++];
      }
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// True only if the child ended within the time. On a timeout the child is killed and reaped here,
// so the caller must not use the pid again.
static bool WaitChild(pid_t pid, int timeoutSeconds, int* status) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    pid_t done = waitpid(pid, status, WNOHANG);
    if (done == pid) return true;
    if (done < 0) return false;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The pointers borrow the strings' own storage: the vector must outlive them and stay unchanged.
// The closing null is the end mark exec needs.
static std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// exitCode stays -1 if the program could not be forked, ran out of time or died from a signal; 127
// means exec failed. On a timeout the output read so far is still returned.
std::string RunProgram(const std::vector<std::string>& argv, int timeoutSeconds, int* exitCode) {
  int pipeEnds[2];
  *exitCode = -1;
  if (pipe(pipeEnds) != 0) return "";
  std::vector<std::string> arguments = argv;
  std::vector<char*> pointers = Pointers(arguments);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execvp(pointers[0], pointers.data());
    // _exit skips the exit handlers and stdio buffers the child inherited from the test process.
    _exit(127);
  }
  close(pipeEnds[1]);
  if (pid < 0) {
    close(pipeEnds[0]);
    return "";
  }
  // The helpers print little; read until they end or the time is up.
  fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
  std::string output;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  bool ended = false;
  // Reading between the checks keeps a full pipe from blocking the child. The second read after
  // its end picks up what it wrote since the last pass.
  while (!ended) {
    char buffer[512];
    ssize_t count;
    while ((count = read(pipeEnds[0], buffer, sizeof buffer)) > 0) output.append(buffer, count);
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      ended = true;
      while ((count = read(pipeEnds[0], buffer, sizeof buffer)) > 0) output.append(buffer, count);
    } else if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      close(pipeEnds[0]);
      return output;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  close(pipeEnds[0]);
  if (WIFEXITED(status)) *exitCode = WEXITSTATUS(status);
  return output;
}

// Must agree with the XDG_CONFIG_HOME that Start sets.
std::string GameRun::SettingsPath() const { return home + "/config/dunmarrow/Dunmarrow.cfg"; }

// extraLines must end with a line break, or the marker runs into its last line.
void GameRun::WriteSettings(const std::string& extraLines) const {
  fs::create_directories(home + "/config/dunmarrow");
  std::ofstream file(SettingsPath());
  file << "set fullscreen 0\nset screenx " << width << "\nset screeny " << height << "\n" << extraLines
       << "set testmarker 1\n";
}

// WriteSettings begins the file with "set fullscreen", so "set language " at position 0 tells a
// rewritten file from that one. The marker must have survived the rewrite.
bool GameRun::SettingsRewritten() const {
  std::string text = ReadWholeFile(SettingsPath());
  return text.find("set testmarker 1\n") != std::string::npos && text.find("set language ") == 0 &&
         text.find("set enablemusic ") != std::string::npos;
}

void GameRun::Start() {
  // Each test process has an X server of its own, so that keyboard focus and
  // a server reset are never shared with a test running beside it.
  OwnDisplay();
  stderrPath = home + "/stderr.txt";
  std::vector<std::string> environment;
  // Inherited variables, except those this run sets itself.
  std::vector<std::string> replaced = {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "LC_ALL=", "ASAN_OPTIONS="};
  // Keeps the name with its '=', so "LANG=C" replaces "LANG=" but not "LANGUAGE=". An extra needs
  // an '=': without one the prefix is empty and matches every inherited variable.
  for (const std::string& extra : extraEnvironment) replaced.push_back(extra.substr(0, extra.find('=') + 1));
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool keep = true;
    for (const std::string& name : replaced) keep = keep && entry.rfind(name, 0) != 0;
    if (keep) environment.push_back(entry);
  }
  fs::create_directories(home + "/home");
  environment.push_back("HOME=" + home + "/home");
  environment.push_back("XDG_CONFIG_HOME=" + home + "/config");
  environment.push_back("XDG_DATA_HOME=" + home + "/data");
  environment.push_back("LC_ALL=C.UTF-8");   // the error texts arrive on stderr as UTF-8
  // In the sanitizer build the game keeps every memory-error check but not the
  // leak check: the software GL driver, unloaded at SDL_Quit, leaves
  // allocations behind that carry no module name, so they can be neither told
  // apart from the game's nor suppressed, and would turn every exit code into 1.
  // The game's own code is leak-checked by the headless tests. A memory error
  // ends with its own code, never to be mistaken for a fatal error's 1. A test
  // may preload a stand-in (a resolver that never answers) before the runtime.
  environment.push_back("ASAN_OPTIONS=detect_leaks=0:exitcode=86:verify_asan_link_order=0");
  for (const std::string& extra : extraEnvironment) environment.push_back(extra);
  std::vector<std::string> arguments = {argv0.empty() ? program : argv0};
  arguments.insert(arguments.end(), this->arguments.begin(), this->arguments.end());
  // Taken only after both lists are complete, since growing them could move the strings.
  std::vector<char*> argumentPointers = Pointers(arguments);
  std::vector<char*> environmentPointers = Pointers(environment);
  pid = fork();
  if (pid == 0) {
    int errors = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errors >= 0) {
      dup2(errors, STDERR_FILENO);
      dup2(errors, STDOUT_FILENO);
    }
    // Exit code 126 means the start folder could not be entered, 127 that the program could not be
    // run. A relative program path is resolved from the start folder.
    if (!startFolder.empty() && chdir(startFolder.c_str()) != 0) _exit(126);
    for (int descriptor : closedDescriptors) close(descriptor);
    execve(program.c_str(), argumentPointers.data(), environmentPointers.data());
    _exit(127);
  }
}

bool GameRun::Running() {
  if (pid <= 0) return false;
  int status = 0;
  pid_t done = waitpid(pid, &status, WNOHANG);
  if (done == pid) {
    // The status can be collected only once, so it is stored here, and pid is cleared so that no
    // later call signals a reused number.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid = -1;
    return false;
  }
  return true;
}

std::string GameRun::WaitForWindow(int timeoutSeconds, const std::string& name) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  // Running ends the wait early once the game has exited, and keeps pid valid for the search
  // below.
  while (std::chrono::steady_clock::now() < deadline && Running()) {
    std::vector<std::string> search = {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)};
    if (!name.empty()) {
      search.push_back("--name");
      // xdotool takes the name as a regular expression; the anchors demand the whole title.
      search.push_back("^" + name + "$");
    }
    int code = 0;
    std::string found = RunProgram(search, 10, &code);
    if (code == 0 && !found.empty()) return found.substr(0, found.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "";
}

bool GameRun::SendKeys(const std::string& window, const std::vector<std::string>& keys) {
  int code = 0;
  // The keys below name no window and go to whichever has the focus, so the focus must have
  // arrived first.
  RunProgram({"xdotool", "windowfocus", "--sync", window}, 10, &code);
  if (code != 0) return false;
  for (const std::string& key : keys) {
    RunProgram({"xdotool", "key", "--delay", "30", key}, 10, &code);
    if (code != 0) return false;
  }
  return true;
}

// True means the helper succeeded, not that the game has closed; WaitForExit tells that.
bool GameRun::RequestClose(const std::string& window) {
  int code = 0;
  RunProgram({DM_CLOSE_WINDOW, window}, 10, &code);
  return code == 0;
}

bool GameRun::WaitForExit(int timeoutSeconds) {
  // Running may already have reaped the game; then the stored code answers, and a death by signal
  // (-1) counts as false. Below, such a death returns true with exitCode -1.
  if (pid <= 0) return exitCode >= 0;
  int status = 0;
  bool ended = WaitChild(pid, timeoutSeconds, &status);
  pid = -1;
  exitCode = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ended;
}

std::string GameRun::Stderr() const { return ReadWholeFile(stderrPath); }

// A game still running is killed and reaped, so it does not outlive its test.
GameRun::~GameRun() {
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}
