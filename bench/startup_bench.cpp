// dunmarrow-bench-startup: process start to the first menu frame of the real
// game, beside a bare SDL + OpenGL program that opens the same window and
// swaps once. Both run with the same preloaded library, which ends each at
// the swap that matters; runs alternate, so both see the same machine.
#include <limits.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The game swaps once while its assets load (a black window), then draws the
// first menu frame.
constexpr int GAME_FIRST_MENU_SWAP = 2;

// Asks the kernel for the running executable, so the result does not depend on the current folder
// or on how the program was called: /a/b/prog gives /a/b. If the link cannot be read, the current
// folder stands in.
std::string ProgramFolder() {
  char self[PATH_MAX];
  // readlink writes no terminator, so one byte is held back for it.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  self[n] = '\0';
  std::string path(self);
  return path.substr(0, path.rfind('/'));
}

// Seconds from fork to the child's end; negative when it failed.
double TimedRun(const std::vector<std::string>& command, const std::vector<std::string>& environment) {
  // Read before the fork, so process creation, exec and dynamic linking all count as start-up
  // time.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // putenv keeps the pointer instead of copying the text. The strings live on in the child's
    // memory until execv replaces it, and the parent's environment stays as it was.
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> argv;
    for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit leaves the exit handlers and unflushed output inherited
    // from the parent alone, and the non-zero status makes the run count as failed.
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A child ended by a signal or with a non-zero status has no valid time, so it gives -1.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// Sorts its own copy, so the caller's list keeps its order. It needs at least one value, which
// main ensures by accepting only positive run counts. 1, 2, 3 gives 2; 1, 2, 3, 4 gives 2.5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

void PrintHelp() {
  std::printf(
      "Usage: dunmarrow-bench-startup [--runs N] [--size WxH] [--vsync 0|1]\n"
      "Times process start to the first menu frame of the game in build/bin (in\n"
      "a window, settings in a scratch folder) beside a bare SDL + OpenGL program\n"
      "opening the same window and swapping once. Needs a display.\n"
      "  --runs N     runs of each, alternating (default 15)\n"
      "  --size WxH   window size (default 640x480)\n"
      "  --vsync 0|1  the setting for both (default 1)\n");
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15, width = 640, height = 480, vsync = 1;
  for (int i = 1; i < argc; ++i) {
    // An option at the end of the line gets an empty value, which fails the checks below and ends
    // in the error message.
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (std::strcmp(argv[i], "--help") == 0) {
      PrintHelp();
      return 0;
    } else if (std::strcmp(argv[i], "--runs") == 0 && std::atoi(value) > 0) {
      runs = std::atoi(value);
      ++i;
    } else if (std::strcmp(argv[i], "--size") == 0 && std::sscanf(value, "%dx%d", &width, &height) == 2) {
      ++i;
    } else if (std::strcmp(argv[i], "--vsync") == 0 && (value[0] == '0' || value[0] == '1')) {
      vsync = value[0] - '0';
      ++i;
    } else {
      std::fprintf(stderr, "dunmarrow-bench-startup: bad option %s (see --help)\n", argv[i]);
      return 1;
    }
  }
  const std::string bin = ProgramFolder();
  // A writable array, not a pointer to a literal, because mkdtemp replaces the X characters in
  // place.
  char scratch[] = "/tmp/dm-bench-startup-XXXXXX";
  if (!mkdtemp(scratch)) return 1;
  const std::string home = scratch;
  const std::string config = home + "/config/dunmarrow";
  if (std::system(("mkdir -p '" + config + "' '" + home + "/data'").c_str()) != 0) return 1;
  // The temporary stream closes at the end of this statement, so the settings are on disk before
  // the first run starts.
  std::ofstream(config + "/Dunmarrow.cfg") << "set fullscreen 0\nset screenx " << width << "\nset screeny " << height
                                          << "\nset vsync " << vsync << "\n";
  // The home and XDG folders lead to the scratch folder, where the settings file was just written.
  // The preloaded library is expected beside this program.
  const std::vector<std::string> common = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                           "XDG_DATA_HOME=" + home + "/data", "DUNMARROW_NO_DIALOG=1",
                                           "LD_PRELOAD=" + bin + "/libdunmarrow-bench-first-swap.so"};
  // The two environments differ only in the swap that ends the process: the second for the game,
  // the first for the bare window.
  std::vector<std::string> gameEnvironment = common, bareEnvironment = common;
  gameEnvironment.push_back("DUNMARROW_BENCH_EXIT_AT_SWAP=" + std::to_string(GAME_FIRST_MENU_SWAP));
  bareEnvironment.push_back("DUNMARROW_BENCH_EXIT_AT_SWAP=1");
  const std::vector<std::string> game = {bin + "/Dunmarrow"};
  // The bare program gets the size and vsync as arguments, the game the same values through its
  // settings file.
  const std::vector<std::string> bare = {bin + "/dunmarrow-bench-bare-window", std::to_string(width),
                                         std::to_string(height), std::to_string(vsync)};
  std::vector<double> gameTimes, bareTimes;
  for (int run = 0; run < runs; ++run) {
    const double b = TimedRun(bare, bareEnvironment);
    const double g = TimedRun(game, gameEnvironment);
    // One failed run stops the whole benchmark, so the medians never mix in a -1.
    if (b < 0 || g < 0) {
      std::fprintf(stderr, "dunmarrow-bench-startup: a run failed (%s)\n", b < 0 ? "bare window" : "game");
      return 1;
    }
    bareTimes.push_back(b);
    gameTimes.push_back(g);
  }
  std::system(("rm -rf '" + home + "'").c_str());
  // The median is little moved by a single slow run; the minimum printed beside it shows the least
  // disturbed one.
  const double bareMedian = Median(bareTimes), gameMedian = Median(gameTimes);
  std::printf("%dx%d, vsync %d, %d runs each\n", width, height, vsync, runs);
  std::printf("bare window   median %7.1f ms  min %7.1f ms\n", 1000 * bareMedian,
              1000 * *std::min_element(bareTimes.begin(), bareTimes.end()));
  std::printf("first menu    median %7.1f ms  min %7.1f ms\n", 1000 * gameMedian,
              1000 * *std::min_element(gameTimes.begin(), gameTimes.end()));
  // Built from the medians: 300 ms beside 100 ms prints 3.00.
  std::printf("ratio         %.2f x the bare window\n", gameMedian / bareMedian);
  return 0;
}
