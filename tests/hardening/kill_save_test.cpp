// Saves that survive the process dying in the middle: a writer killed at a
// random moment, many times, must leave each file either as it was or as it
// was going to be, whole; a write that fails (full disk, read-only folder)
// must leave the previous file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "flow/game_state.h"
#include "flow/high_scores.h"
#include "settings/settings.h"
#include "platform/core/paths.h"
#include "tests/hardening/damage.h"

namespace fs = std::filesystem;

namespace {

struct Scratch {
  std::string path;
  Scratch() {
    char pattern[] = "/tmp/dm_kill_XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_all, ignored);
    fs::remove_all(path, ignored);
  }
};

// Two different contents for both files, made with the game's own writers.
struct Contents {
  Settings settingsOf[2];
  std::vector<uint8_t> settingsBytes[2], scoreBytes[2];
  HighScoreEntry tables[2][2][HIGH_SCORE_COUNT];
};

Contents MakeContents(const std::string& folder) {
  Contents c;
  for (int version = 0; version < 2; ++version) {
    settings = Settings{};
    settings.numplayers = version + 1;
    settings.screenx = version ? 1024 : 800;
    settings.screeny = version ? 768 : 600;
    settings.enablemusic = version == 0;
    c.settingsOf[version] = settings;
    const std::string path = folder + "/version" + std::to_string(version) + ".cfg";
    EXPECT_TRUE(SaveSettings(path.c_str()));
    c.settingsBytes[version] = ReadBytes(path);

    SetDefaultHighScores();
    InsertHighScore(1, 5000 + version, version ? "2026-02-02 02:02:02" : "2026-01-01 01:01:01");
    std::memcpy(c.tables[version], highScores, sizeof highScores);
    c.scoreBytes[version].resize(HIGH_SCORE_FILE_SIZE);
    EncodeHighScores(c.scoreBytes[version].data());
  }
  EXPECT_NE(c.settingsBytes[0], c.settingsBytes[1]);
  EXPECT_NE(c.scoreBytes[0], c.scoreBytes[1]);
  return c;
}

// Points the settings (and so the high-score file beside it) into folder.
struct SavePaths {
  std::string settingsName;
  char* previous = settingsPath;
  explicit SavePaths(const std::string& folder) : settingsName(folder + "/Dunmarrow.cfg") {
    settingsPath = &settingsName[0];
  }
  ~SavePaths() { settingsPath = previous; }
};

void SaveVersion(const Contents& c, int version) {
  settings = c.settingsOf[version];
  SaveSettings(settingsPath);
  // The tables whole, as the high-score save writes them after its merge.
  std::memcpy(highScores, c.tables[version], sizeof highScores);
  uint8_t encoded[HIGH_SCORE_FILE_SIZE];
  EncodeHighScores(encoded);
  WriteFileAtomically(HighScorePath(), encoded, sizeof encoded);
}

bool IsOneOf(const std::vector<uint8_t>& file, const std::vector<uint8_t> (&versions)[2]) {
  return file == versions[0] || file == versions[1];
}

TEST(KillDuringSave, EveryFileIsTheOldOrTheNewOneWhole) {
  Scratch scratch;
  const Contents contents = MakeContents(scratch.path);
  SavePaths paths(scratch.path);
  SaveVersion(contents, 0);
  const int rounds = SanitizerBuild() ? 60 : 200;
  std::mt19937 random(20261218);
  // The kills must land while both files are being saved: a round of saves
  // (each synced to the disk) takes longer on a busy machine, so the window
  // follows what one takes here.
  const auto timed = std::chrono::steady_clock::now();
  for (int k = 0; k < 4; ++k) SaveVersion(contents, k & 1);
  SaveVersion(contents, 0);
  const long roundMicros = static_cast<long>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - timed).count() / 5);
  const long windowMicros = std::max(20000L, 4 * roundMicros);
  int sawBoth[2][2] = {};   // [file][version]: the kills did land between saves of both versions
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int version = round & 1;; version ^= 1) SaveVersion(contents, version);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200 + static_cast<long>(random() % windowMicros)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto settingsFile = ReadBytes(paths.settingsName), scoreFile = ReadBytes(HighScorePath());
    ASSERT_TRUE(IsOneOf(settingsFile, contents.settingsBytes))
        << "settings file of " << settingsFile.size() << " bytes is neither version";
    ASSERT_EQ(scoreFile.size(), HIGH_SCORE_FILE_SIZE);
    ASSERT_TRUE(IsOneOf(scoreFile, contents.scoreBytes)) << "high-score file is neither version";
    ++sawBoth[0][settingsFile == contents.settingsBytes[1]];
    ++sawBoth[1][scoreFile == contents.scoreBytes[1]];
  }
  // A kill between creating the temporary file and renaming it leaves that file behind.
  int leftovers = 0;
  for (const auto& entry : fs::directory_iterator(scratch.path))
    leftovers += entry.path().filename().string().find(SAVE_TEMPORARY_MARK) != std::string::npos;
  std::printf("%d kills, %d temporary files left behind\n", rounds, leftovers);
  // Otherwise the kills never landed while the child was saving.
  EXPECT_GT(sawBoth[0][0] * sawBoth[0][1], 0);
  EXPECT_GT(sawBoth[1][0] * sawBoth[1][1], 0);
}

// Runs both saves of version 1 in a child under a file-size limit; true when both reported failure.
bool BothSavesFailUnderLimit(const Contents& contents, rlim_t bytes) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);   // a write past the limit then fails with EFBIG instead of killing
    rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    settings = contents.settingsOf[1];
    const bool settingsSaved = SaveSettings(settingsPath);
    std::memcpy(highScores, contents.tables[1], sizeof highScores);
    uint8_t encoded[HIGH_SCORE_FILE_SIZE];
    EncodeHighScores(encoded);
    const bool scoresSaved = WriteFileAtomically(HighScorePath(), encoded, sizeof encoded);
    _exit(!settingsSaved && !scoresSaved ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FailedSave, LeavesThePreviousFilesAsTheyWere) {
  Scratch scratch;
  const Contents contents = MakeContents(scratch.path);
  fs::remove(scratch.path + "/version0.cfg");
  fs::remove(scratch.path + "/version1.cfg");
  SavePaths paths(scratch.path);
  SaveVersion(contents, 0);

  // A disk that fills up partway through each file, and one that is full already.
  for (rlim_t limit : {rlim_t{0}, rlim_t{100}}) {
    SCOPED_TRACE("file size limit " + std::to_string(limit));
    EXPECT_TRUE(BothSavesFailUnderLimit(contents, limit)) << "a save past the limit reported success";
    EXPECT_EQ(ReadBytes(paths.settingsName), contents.settingsBytes[0]);
    EXPECT_EQ(ReadBytes(HighScorePath()), contents.scoreBytes[0]);
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(scratch.path)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left.size(), 2u) << "a temporary file was left behind";
}

TEST(FailedSave, ReadOnlyFolderKeepsThePreviousFiles) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  Scratch scratch;
  const Contents contents = MakeContents(scratch.path);
  SavePaths paths(scratch.path);
  SaveVersion(contents, 0);
  ASSERT_EQ(chmod(scratch.path.c_str(), 0555), 0);
  settings = contents.settingsOf[1];
  EXPECT_FALSE(SaveSettings(settingsPath));
  uint8_t encoded[HIGH_SCORE_FILE_SIZE];
  std::memcpy(highScores, contents.tables[1], sizeof highScores);
  EncodeHighScores(encoded);
  EXPECT_FALSE(WriteFileAtomically(HighScorePath(), encoded, sizeof encoded));
  EXPECT_EQ(ReadBytes(paths.settingsName), contents.settingsBytes[0]);
  EXPECT_EQ(ReadBytes(HighScorePath()), contents.scoreBytes[0]);
}

}  // namespace
