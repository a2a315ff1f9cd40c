// Every tool answers --help with its usage and touches no file; the soak,
// which runs the game, reads the user's settings but writes them back only
// when asked. Each run gets a scratch home, configuration and data folder and
// a scratch current folder, all of which must stay as they were.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/program/x_server.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything under folder, folders included, as paths relative to it.
std::vector<std::string> Contents(const fs::path& folder) {
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    found.push_back(fs::relative(entry.path(), folder).string());
  std::sort(found.begin(), found.end());
  return found;
}

class ToolRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dm_tools_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    Empty();
  }
  // The four scratch folders, empty.
  void Empty() {
    for (const char* folder : {"home", "config", "data", "work"}) {
      fs::remove_all(root / folder);
      fs::create_directories(root / folder);
    }
  }
  void TearDown() override { fs::remove_all(root); }

  // Runs program with arguments in root/work; output (both streams) in `output`.
  int Run(const std::string& program, const std::vector<std::string>& arguments) {
    const fs::path outputPath = root / "output.txt";
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool keep = true;
      for (const char* name : {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "ASAN_OPTIONS="})
        keep = keep && entry.rfind(name, 0) != 0;
      if (keep) environment.push_back(entry);
    }
    environment.push_back("HOME=" + (root / "home").string());
    environment.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
    environment.push_back("XDG_DATA_HOME=" + (root / "data").string());
    // The game's exit unloads the GL driver; its leaks are the soak script's to judge.
    environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      std::FILE* out = std::fopen(outputPath.c_str(), "w");
      if (!out) _exit(126);
      dup2(fileno(out), STDOUT_FILENO);
      dup2(fileno(out), STDERR_FILENO);
      if (chdir((root / "work").c_str()) != 0) _exit(126);
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    output = ReadText(outputPath);
    fs::remove(outputPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path root;
  std::string output;
};

TEST_F(ToolRun, EveryToolAnswersHelpWithUsageAndTouchesNoFile) {
  struct { const char* program; const char* name; } tools[] = {
      {DM_SOAK, "dunmarrow-soak"},       {DM_HARNESS, "dunmarrow-harness"}, {DM_REVIEW, "dunmarrow-review"},
      {DM_DNMX, "dunmarrow-dnmx"},       {DM_CONTENT, "dunmarrow-content"}, {DM_CONFIG, "dunmarrow-config"},
  };
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.name);
    Empty();
    EXPECT_EQ(Run(tool.program, {"--help"}), 0) << output;
    std::string lower = output;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(lower.find("usage: " + std::string(tool.name)), std::string::npos) << output;
    EXPECT_TRUE(Contents(root).size() == 4) << "files made: " << testing::PrintToString(Contents(root));
  }
}

// The game's usage line names every option it takes.
TEST_F(ToolRun, TheGamesUsageNamesItsOptions) {
  EXPECT_EQ(Run(DM_GAME, {"--help"}), 0) << output;
  std::string usage = output.substr(0, output.find("\n  --"));   // the Usage line and its continuation
  EXPECT_EQ(usage.rfind("Usage: dunmarrow ", 0), 0u) << output;
  for (const char* option : {"--help", "--version", "--replay FILE", "--timedemo FILE", "--host [PORT]", "--join HOST[:PORT]"})
    EXPECT_NE(usage.find(option), std::string::npos) << option << " missing from: " << usage;
  EXPECT_EQ(Contents(root).size(), 4u) << "files made: " << testing::PrintToString(Contents(root));
}

// The benchmarks answer with a help of their own rather than only the
// benchmark library's list, and open no window for it.
TEST_F(ToolRun, EveryBenchmarkAnswersHelpWithItsOwnUsage) {
#ifndef DM_BENCH_FOLDER
  GTEST_SKIP() << "the benchmarks are not built";
#else
  for (const char* name : {"dunmarrow-bench-update", "dunmarrow-bench-step", "dunmarrow-bench-rollback",
                           "dunmarrow-bench-draw", "dunmarrow-bench-bare-window"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Run(std::string(DM_BENCH_FOLDER) + "/" + name, {"--help"}), 0) << output;
    EXPECT_EQ(output.rfind(std::string("Usage: ") + name, 0), 0u) << output;
    EXPECT_EQ(output.find("benchmark_list_tests"), std::string::npos) << "the library's generic help: " << output;
  }
#endif
}

TEST_F(ToolRun, TheSoakWritesTheUsersSettingsOnlyWhenAsked) {
  ASSERT_FALSE(OwnDisplay().empty()) << "Xvfb did not start";
  const fs::path settings = root / "config" / "dunmarrow" / "Dunmarrow.cfg";
  // A file the game would write differently: it always saves every key.
  const std::string own = "set gamma 120\n";
  struct {
    const char* name;
    bool fileBefore;
    std::vector<std::string> arguments;
    bool fileAfter;
    bool ownKept;
  } cases[] = {
      {"no settings file: none is made", false, {"0"}, false, false},
      {"the user's file is read and left as it was", true, {"0", "2"}, true, true},
      {"--save-settings writes them back", true, {"0", "--save-settings"}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(settings);
    if (c.fileBefore) {
      fs::create_directories(settings.parent_path());
      std::ofstream(settings) << own;
    }
    EXPECT_EQ(Run(DM_SOAK, c.arguments), 0) << output;
    EXPECT_NE(output.find("soak: 0 stages"), std::string::npos) << output;
    EXPECT_EQ(fs::exists(settings), c.fileAfter);
    if (c.fileAfter) {
      const std::string after = ReadText(settings);
      EXPECT_EQ(after == own, c.ownKept) << after;
      EXPECT_NE(after.find("set gamma 120"), std::string::npos) << "the settings were read: " << after;
    }
  }
}

}  // namespace
