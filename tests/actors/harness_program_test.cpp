// The dunmarrow-harness program on a data folder written here: stand-in actor
// models with the right animation counts and one small open stage.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/shared_assets.h"
#include "content/writers/writers.h"

namespace {

// Without DUNMARROW_BIN_DIR the program is looked for in the current directory, so the tests then
// have to be started from the folder that holds it.
std::string HarnessProgram() {
  const char* bin = std::getenv("DUNMARROW_BIN_DIR");
  return std::string(bin ? bin : ".") + "/dunmarrow-harness";
}

// Runs the program with its output in outPath; the exit code, or -1 when it
// crashed or had to be killed after 60 s.
int RunHarness(const std::vector<std::string>& arguments, const std::string& outPath) {
  const pid_t pid = fork();
  if (pid == 0) {
    // O_TRUNC matters because tests run the program several times with one outPath: each run must
    // leave only its own text for ReadAll to search.
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    // The pointers borrow the strings in arguments, which the child has as its own copy after the
    // fork. They stay valid until execv replaces the process, and execv needs the closing null
    // pointer to find the end of the list.
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit keeps the child from running the test process's exit
    // handlers or flushing its copied output buffers, and 127 matches none of the codes the tests
    // expect (0, 1 and 2).
    _exit(127);
  }
  int status = 0;
  // 600 polls with 0.1 s of sleep between them make the 60 s limit. WNOHANG returns at once while
  // the child still runs, so a hung program cannot block the tests.
  for (int waited = 0; waited < 600; ++waited) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(100000);
  }
  kill(pid, SIGKILL);
  // The blocking wait after the kill collects the dead child, so no zombie process is left behind.
  waitpid(pid, &status, 0);
  return -1;
}

// A file that cannot be opened gives an empty string, so a search for a message in it fails as an
// ordinary expectation.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Builds 14 animations of 9 frames each. The single vertex needs exactly one x, y, z triple per
// frame, and its z is the frame number, so the frames differ from one another. WriteModels writes
// this same model under every actor path.
ModelData StandInModel() {
  ModelData data;
  data.vertexCount = 1;
  for (int animation = 0; animation < 14; ++animation) {
    ModelAnimationData a;
    a.frameDuration = 0.05f;
    for (int f = 0; f < 9; ++f) {
      ModelFrameData frame;
      frame.positions = {0.0f, 0.0f, static_cast<float>(f)};
      a.frames.push_back(frame);
    }
    data.animations.push_back(a);
  }
  return data;
}

// Gives each test a fresh, empty folder and deletes it afterwards. A test chooses what the program
// finds there by calling WriteModels, WriteStage, both or neither.
class HarnessProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/dm-harness-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + folder + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void WriteModels() {
    for (const char* path : ACTOR_MODEL_FILES) ASSERT_TRUE(WriteModelFile(folder + "/" + path, StandInModel()));
  }
  // 18 rows by 40 columns of open ground at height 5, areas left out.
  void WriteStage(const std::string& enemies) {
    // The width and length given here must agree with the loops below, which write 18 lines of 40
    // cells. The enemy lines follow the grid, so each one has to end in its own newline.
    std::string plain = "Korvath Map version 1.0 width 18 length 40 player1_posx 2 player1_posy 12\nfields\n";
    for (int row = 0; row < 18; ++row) {
      for (int col = 0; col < 40; ++col) plain += "a5 ";
      plain += "\n";
    }
    plain += enemies;
    // The file is always stage1.dnmx, so a later call replaces the earlier stage and runs that use
    // it must ask for --stage 1.
    const std::string scrambled = ScrambleDnmx(plain);
    ASSERT_TRUE(WriteFileBytes(folder + "/maps/stage1.dnmx",
                               std::vector<uint8_t>(scrambled.begin(), scrambled.end())));
  }
  std::string folder;
};

TEST_F(HarnessProgramTest, TheBotClearsAStageFromTheDataFolder) {
  WriteModels();
  WriteStage("enemy raider1 0 10 12 30 5\nenemy raider2 1 14 13 30 5\n");
  const std::string out = folder + "/out.txt";
  // RunHarness allows 60 s of real time, so a run that used all 120 game seconds would have to go
  // faster than the clock.
  EXPECT_EQ(RunHarness({HarnessProgram(), "--data", folder, "--stage", "1", "--seconds", "120"}, out), 0);
  const std::string text = ReadAll(out);
  EXPECT_NE(text.find("stage 1: cleared"), std::string::npos) << text;
  EXPECT_NE(text.find("enemies 0 of 2 left"), std::string::npos) << text;
}

TEST_F(HarnessProgramTest, IdleHeroesReportWhetherABlowReachedThem) {
  WriteModels();
  const std::string out = folder + "/out.txt";
  // With --idle the exit code tells whether the hero was hit: 2 if a blow reached him, 0 if none
  // did. The first message starts at "of 150" so that the test does not depend on how much life
  // the blow took.
  struct { const char* name; const char* enemies; int code; const char* message; } cases[] = {
      {"an enemy beside the hero", "enemy raider1 0 6 12 30 5\n", 2, "of 150, hit first at"},
      {"enemies waiting far ahead", "enemy raider1 0 30 12 30 5\nenemy knight 0 34 14 30 5\n", 0,
       "stage 1: idle for 5.0 s; hero 1 life 150 of 150, never hit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteStage(c.enemies);
    EXPECT_EQ(RunHarness({HarnessProgram(), "--data", folder, "--stage", "1", "--idle", "--seconds", "5"}, out), c.code);
    EXPECT_NE(ReadAll(out).find(c.message), std::string::npos) << ReadAll(out);
  }
}

TEST_F(HarnessProgramTest, ReportsWhatStopsIt) {
  const std::string out = folder + "/out.txt";
  // These cases must run before WriteModels below, because the last one expects the folder to hold
  // no actor models yet.
  struct { const char* name; std::vector<std::string> arguments; int code; const char* message; } cases[] = {
      {"help", {"--help"}, 0, "Usage: dunmarrow-harness"},
      {"no such stage", {"--stage", "9"}, 1, "bad option --stage 9"},
      {"a value missing", {"--seed"}, 1, "--seed needs a value"},
      {"an unknown option", {"--speed"}, 1, "unknown option --speed"},
      {"an unknown option before a value", {"--speed", "3"}, 1, "unknown option --speed"},
      {"no data folder", {"--data", "/nonexistent/dunmarrow"}, 1, "cannot enter"},
      {"no actor models", {"--data", folder}, 1, "cannot load models/actors/hero/body.dnm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {HarnessProgram()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(RunHarness(arguments, out), c.code);
    EXPECT_NE(ReadAll(out).find(c.message), std::string::npos) << ReadAll(out);
  }
  // Models but no stage file: the stage cannot load.
  WriteModels();
  // Stage 2 is asked for because WriteStage only ever writes stage 1.
  EXPECT_EQ(RunHarness({HarnessProgram(), "--data", folder, "--stage", "2"}, out), 1);
  EXPECT_NE(ReadAll(out).find("cannot load maps/stage2.dnmx"), std::string::npos);
  // A stage the bot does not clear in the time given: status 2.
  WriteStage("enemy knight 0 30 12 5000 50\n");
  EXPECT_EQ(RunHarness({HarnessProgram(), "--data", folder, "--stage", "1", "--seconds", "3"}, out), 2);
  EXPECT_NE(ReadAll(out).find("stage 1: not cleared"), std::string::npos) << ReadAll(out);
}

}  // namespace

// The generated stages from the build's own data folder: the frame time of
// the harness's loop, steady or jittered, changes nothing of the game, to the
// last byte of what the harness prints.
TEST(HarnessProgramFrames, TheSameSeedPrintsTheSameGameAtEveryFrameTime) {
  char pattern[] = "/tmp/dm_harness_frames_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string scratch = pattern;
  // The steady frame times are 1/30, 1/60, 1/75, 1/144 and 1/240 s; 1/60 and 1/144 are run again
  // with jitter.
  const struct {
    const char* frame;
    bool jitter;
  } runs[] = {{"0.0333333", false}, {"0.0166667", false}, {"0.0133333", false}, {"0.00694444", false},
              {"0.00416667", false}, {"0.0166667", true}, {"0.00694444", true}};
  std::string first;
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string(run.frame) + (run.jitter ? " jittered" : ""));
    std::vector<std::string> argv = {HarnessProgram(), "--stage", "2", "--players", "2", "--seed", "7",
                                     "--seconds", "40", "--frame", run.frame};
    if (run.jitter) argv.push_back("--jitter");
    const std::string out = scratch + "/out.txt";
    const int code = RunHarness(argv, out);
    // Cleared or not cleared are both fine here, since only equality between runs is tested. A
    // crash or timeout (-1) and an error (1) are not.
    EXPECT_TRUE(code == 0 || code == 2) << code;
    const std::string text = ReadAll(out);
    // Without this check, runs that all stopped with the same error message would count as equal
    // games.
    ASSERT_NE(text.find("stage 2: "), std::string::npos) << text;
    // The first run sets the text that the others must match, so its own comparison below passes
    // trivially.
    if (first.empty()) first = text;
    EXPECT_EQ(text, first);
  }
  // rmdir only removes an empty folder, so the output file has to go first.
  std::remove((scratch + "/out.txt").c_str());
  rmdir(scratch.c_str());
}
