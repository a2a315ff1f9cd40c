// The high-score tables: file format, defaults, insertion and short files.
#include "flow/high_scores.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "actors/actor.h"
#include "flow/game_state.h"
#include "flow/menu.h"
#include "platform/core/paths.h"
#include "settings/settings.h"
#include "sim/game_record.h"

namespace {

class HighScores : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dm_scores_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    cfgPath = folder + "/Dunmarrow.cfg";
    savedSettingsPath = settingsPath;
    settingsPath = const_cast<char*>(cfgPath.c_str());
    playTime = 0.0f;
    settings.numplayers = 1;
    game.flow.players = 1;
    game.flow.gameAbandoned = false;
    std::memset(actors, 0, sizeof(Actor) * 2);
    SetDefaultHighScores();
  }
  void TearDown() override {
    settingsPath = savedSettingsPath;
    std::filesystem::remove_all(folder);
  }
  std::vector<uint8_t> ReadBack() {
    std::ifstream in(HighScorePath(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  void WriteRaw(const uint8_t* bytes, size_t size) {
    std::ofstream out(HighScorePath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  }
  void SetHero(int slot, int life, int score, int lives, int potions) {
    actors[slot].active = true;
    actors[slot].life = life;
    actors[slot].score = score;
    actors[slot].extraLives = lives;
    actors[slot].potions = potions;
  }
  std::string folder, cfgPath;
  char* savedSettingsPath = nullptr;
};

int32_t LittleEndianAt(const std::vector<uint8_t>& bytes, size_t offset) {
  return static_cast<int32_t>(bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
                              static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

// Distinct, recognisable rows in both tables.
void FillSample() {
  for (int j = 0; j < HIGH_SCORE_COUNT; ++j) {
    highScores[0][j].score = 100000 + j;
    highScores[1][j].score = -(j + 1) * 70000;   // negative: the sign bytes must survive
    // One digit each (the rows are fewer than ten), said so that the compiler
    // sees the 19 characters fit at every optimisation level.
    const unsigned digit = static_cast<unsigned>(j) % 10u;
    std::snprintf(highScores[0][j].date, HIGH_SCORE_DATE_SIZE, "2025-01-0%u 10:11:12", (digit + 1u) % 10u);
    std::snprintf(highScores[1][j].date, HIGH_SCORE_DATE_SIZE, "2026-12-3%u 23:59:5%u", digit % 2u, digit);
  }
}

TEST_F(HighScores, PathReplacesTheExtension) {
  EXPECT_EQ(HighScorePath(), folder + "/Dunmarrow.his");
}

TEST_F(HighScores, FileIsTheRecordsByteForByte) {
  FillSample();
  uint8_t encoded[HIGH_SCORE_FILE_SIZE];
  EncodeHighScores(encoded);
  WriteRaw(encoded, sizeof encoded);
  const std::vector<uint8_t> bytes = ReadBack();
  ASSERT_EQ(bytes.size(), 368u);
  for (int j = 0; j < HIGH_SCORE_COUNT; ++j) {
    const size_t record = 46u * j;
    EXPECT_EQ(LittleEndianAt(bytes, record + 0), 100000 + j) << "row " << j;
    EXPECT_EQ(LittleEndianAt(bytes, record + 4), -(j + 1) * 70000) << "row " << j;
    EXPECT_EQ(std::string(bytes.begin() + record + 8, bytes.begin() + record + 27), highScores[0][j].date);
    EXPECT_EQ(std::string(bytes.begin() + record + 27, bytes.begin() + record + 46), highScores[1][j].date);
  }
  // And the reader takes back exactly what was written.
  HighScoreEntry written[2][HIGH_SCORE_COUNT];
  std::memcpy(written, highScores, sizeof(written));
  playTime = 0.0f;
  ReadAndRecordHighScores(CurrentGameScore(game));
  for (int t = 0; t < 2; ++t) {
    for (int j = 0; j < HIGH_SCORE_COUNT; ++j) {
      EXPECT_EQ(highScores[t][j].score, written[t][j].score);
      EXPECT_STREQ(highScores[t][j].date, written[t][j].date);
    }
  }
}

TEST_F(HighScores, FirstRunShowsDefaultsAndWritesNothing) {
  FillSample();
  ReadAndRecordHighScores(CurrentGameScore(game));
  for (int t = 0; t < 2; ++t) {
    for (int k = 0; k < HIGH_SCORE_COUNT; ++k) {
      EXPECT_EQ(highScores[t][k].score, 1600 - 200 * k);
      EXPECT_STREQ(highScores[t][k].date, "2003-11-14 22:00:00");
    }
  }
  EXPECT_EQ(newHighScoreIndex, -1);
  LeaveMenu();   // no game played: the file is not created
  EXPECT_FALSE(std::filesystem::exists(HighScorePath()));
}

TEST_F(HighScores, InsertionRule) {
  struct Case {
    int32_t total;
    int expectedRow;
    std::vector<int32_t> expectedScores;
  };
  const Case cases[] = {
      // Equal to a row: below all rows of that score.
      {1400, 2, {1600, 1400, 1400, 1200, 1000, 800, 600, 400}},
      {200, -1, {1600, 1400, 1200, 1000, 800, 600, 400, 200}},
      {-50, -1, {1600, 1400, 1200, 1000, 800, 600, 400, 200}},
      {201, 7, {1600, 1400, 1200, 1000, 800, 600, 400, 201}},
      // Row 0 pushes the rest down and drops the old last row.
      {5000, 0, {5000, 1600, 1400, 1200, 1000, 800, 600, 400}},
  };
  for (const Case& c : cases) {
    SetDefaultHighScores();
    EXPECT_EQ(InsertHighScore(1, c.total, "2030-02-03 04:05:06"), c.expectedRow) << "total " << c.total;
    for (int k = 0; k < HIGH_SCORE_COUNT; ++k) {
      EXPECT_EQ(highScores[0][k].score, c.expectedScores[k]) << "total " << c.total << " row " << k;
      EXPECT_EQ(highScores[1][k].score, 1600 - 200 * k) << "the other table stays";
    }
    if (c.expectedRow >= 0) {
      EXPECT_STREQ(highScores[0][c.expectedRow].date, "2030-02-03 04:05:06");
      // The row pushed down keeps its own date.
      if (c.expectedRow < 7) {
        EXPECT_STREQ(highScores[0][c.expectedRow + 1].date, "2003-11-14 22:00:00");
      }
    }
  }
}

TEST_F(HighScores, GameIsRecordedInItsPlayersTable) {
  struct Case {
    int players;
    int32_t expectedTotal;
    int expectedTable;
  };
  const Case cases[] = {
      // 40 + 900 + 100*2 + 50*1; the second hero does not count with one player.
      {1, 1190, 0},
      // Both heroes; the second lost his last life: life 0, -1 lives.
      {2, 1190 + (0 + 1000 - 100 + 0), 1},
  };
  for (const Case& c : cases) {
    SetHero(0, 40, 900, 2, 1);
    SetHero(1, 0, 1000, -1, 0);
    game.flow.players = c.players;   // the game's own, whatever the setting
    playTime = 42.0f;
    ReadAndRecordHighScores(CurrentGameScore(game));
    EXPECT_EQ(newHighScoreTable, c.players);
    ASSERT_GE(newHighScoreIndex, 0);
    EXPECT_EQ(highScores[c.expectedTable][newHighScoreIndex].score, c.expectedTotal);
    EXPECT_EQ(highScores[1 - c.expectedTable][newHighScoreIndex].score, 1600 - 200 * newHighScoreIndex);
    // A fresh local date in the 19-character form.
    const char* date = highScores[c.expectedTable][newHighScoreIndex].date;
    EXPECT_EQ(std::strlen(date), 19u);
    EXPECT_EQ(date[4], '-');
    EXPECT_EQ(date[10], ' ');
    EXPECT_EQ(date[13], ':');
  }
}

// The menu records a finished game from the heroes as they stand, and
// LeaveMenu puts the row in the file.
// A child process that takes the save lock, says so, holds it until told
// and then exits (which lets go of it).
struct LockHolder {
  pid_t pid = -1;
  int told[2] = {-1, -1}, says[2] = {-1, -1};
  explicit LockHolder(const std::string& folder) {
    if (pipe(told) != 0 || pipe(says) != 0) return;
    pid = fork();
    if (pid != 0) return;
    const int fd = open((folder + "/Dunmarrow.lock").c_str(), O_RDWR | O_CREAT, 0644);
    char c = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'L' : 'E';
    if (write(says[1], &c, 1) != 1) _exit(2);
    if (read(told[0], &c, 1) != 1) _exit(3);
    _exit(0);
  }
  bool Holding() {
    char c = 0;
    return pid > 0 && read(says[0], &c, 1) == 1 && c == 'L';
  }
  void Release() {
    if (pid <= 0) return;
    const char c = 'R';
    EXPECT_EQ(write(told[1], &c, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    for (int fd : {told[0], told[1], says[0], says[1]}) close(fd);
  }
  ~LockHolder() { Release(); }
};

// A game ends with the hero's score; its total is score + 800 with these heroes.
void EndGameWithScore(int score) {
  std::memset(actors, 0, sizeof(Actor) * 2);
  actors[0].active = true;
  actors[0].life = 150;
  actors[0].score = score;
  actors[0].extraLives = 5;
  actors[0].potions = 3;
  playTime = 0.5f;
  ReadAndRecordHighScores(CurrentGameScore(game));
}

bool FileHasScore(int32_t total) {
  const float played = playTime;
  playTime = 0.0f;
  ReadAndRecordHighScores(CurrentGameScore(game));
  playTime = played;
  for (const HighScoreEntry& entry : highScores[0])
    if (entry.score == total) return true;
  return false;
}

// Two runs whose games end at once both get their rows; a run saving while
// another holds the lock waits for it, and after the wait runs out saves anyway.
// In this order: once a wait has run out, a run's later saves no longer wait.
TEST_F(HighScores, SavesWaitForAnotherRunsLockAndKeepBothRows) {
  {
    SCOPED_TRACE("two runs at once");
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t runs[2];
    for (int k = 0; k < 2; ++k) {
      runs[k] = fork();
      ASSERT_GE(runs[k], 0);
      if (runs[k] == 0) {
        EndGameWithScore(k == 0 ? 2300 : 2000);   // both read the file as it was
        char c;
        if (read(go[0], &c, 1) != 1) _exit(3);
        StoreHighScores();
        _exit(0);
      }
    }
    const char both[2] = {'g', 'g'};
    ASSERT_EQ(write(go[1], both, 2), 2);
    for (pid_t run : runs) {
      int status = -1;
      waitpid(run, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    close(go[0]);
    close(go[1]);
    EXPECT_TRUE(FileHasScore(3100));
    EXPECT_TRUE(FileHasScore(2800));
  }
  {
    SCOPED_TRACE("the lock held, then let go");
    LockHolder holder(folder);
    ASSERT_TRUE(holder.Holding());
    const std::vector<uint8_t> before = ReadBack();
    EndGameWithScore(1700);
    std::thread save(StoreHighScores);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(ReadBack(), before) << "written while another run held the lock";
    holder.Release();
    save.join();
    EXPECT_TRUE(FileHasScore(2500));
    EXPECT_TRUE(FileHasScore(3100)) << "the other runs' rows stay";
  }
  {
    SCOPED_TRACE("the lock never let go");
    LockHolder holder(folder);
    ASSERT_TRUE(holder.Holding());
    EndGameWithScore(1000);
    const auto start = std::chrono::steady_clock::now();
    StoreHighScores();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(SAVE_LOCK_WAIT_MS)) << "saved before the wait ran out";
    EXPECT_TRUE(FileHasScore(1800)) << "saved once the wait ran out";
  }
}

TEST_F(HighScores, FinishedGameReachesTheFile) {
  SetHero(0, 150, 1700, 5, 3);   // 150 + 1700 + 500 + 150 = 2500
  playTime = 0.5f;
  ReadAndRecordHighScores(CurrentGameScore(game));
  EXPECT_EQ(newHighScoreIndex, 0);
  LeaveMenu();
  playTime = 0.0f;   // a new run of the program
  ReadAndRecordHighScores(CurrentGameScore(game));
  EXPECT_EQ(highScores[0][0].score, 2500);
  EXPECT_EQ(highScores[0][1].score, 1600);
  EXPECT_EQ(newHighScoreIndex, -1);
}

// Two players quit after a short while, hardly hurt, with every life and
// potion left: only the damage dealt counts, so the game cannot top the table.
TEST_F(HighScores, AbandonedGameCountsOnlyTheDamageDealt) {
  struct Case {
    bool abandoned;
    int32_t expectedTotal;
  };
  const Case cases[] = {
      {true, 62 + 27},
      // Played to its end (won or lost): life, lives and potions count.
      {false, (140 + 62 + 500 + 250) + (150 + 27 + 500 + 250)},
  };
  for (const Case& c : cases) {
    SetDefaultHighScores();
    SetHero(0, 140, 62, 5, 5);
    SetHero(1, 150, 27, 5, 5);
    game.flow.players = 2;
    game.flow.gameAbandoned = c.abandoned;
    EXPECT_EQ(GameTotal(game, 2), c.expectedTotal) << "abandoned " << c.abandoned;
    playTime = 20.0f;
    ReadAndRecordHighScores(CurrentGameScore(game));
    if (c.abandoned) {
      EXPECT_EQ(newHighScoreIndex, -1) << "89 points beat no row of the default table";
    } else {
      EXPECT_EQ(newHighScoreIndex, 0);
      EXPECT_EQ(highScores[1][0].score, c.expectedTotal);
    }
  }
}

TEST_F(HighScores, ShortFileKeepsWholeRowsAndDefaultsTheRest) {
  FillSample();
  uint8_t full[HIGH_SCORE_FILE_SIZE];
  EncodeHighScores(full);
  HighScoreEntry sample[2][HIGH_SCORE_COUNT];
  std::memcpy(sample, highScores, sizeof(sample));
  for (size_t length : {0u, 4u, 27u, 46u, 100u, 367u}) {
    WriteRaw(full, length);
    ReadAndRecordHighScores(CurrentGameScore(game));
    const int wholeRows = static_cast<int>(length / 46);
    for (int t = 0; t < 2; ++t) {
      for (int j = 0; j < HIGH_SCORE_COUNT; ++j) {
        if (j < wholeRows) {
          EXPECT_EQ(highScores[t][j].score, sample[t][j].score) << length << " bytes, row " << j;
          EXPECT_STREQ(highScores[t][j].date, sample[t][j].date) << length << " bytes, row " << j;
        } else {
          EXPECT_EQ(highScores[t][j].score, 1600 - 200 * j) << length << " bytes, row " << j;
          EXPECT_STREQ(highScores[t][j].date, "2003-11-14 22:00:00") << length << " bytes, row " << j;
        }
      }
    }
  }
}

TEST_F(HighScores, UnwritableFolderIsSkippedSilently) {
  const std::string missing = folder + "/no/such/folder/Dunmarrow.cfg";
  settingsPath = const_cast<char*>(missing.c_str());
  playTime = 1.0f;
  StoreHighScores();
  EXPECT_FALSE(std::filesystem::exists(HighScorePath()));
  // And the tables of this run stay as they were.
  EXPECT_EQ(highScores[0][0].score, 1600);
}

// An unreadable file is said in the error box, as an unreadable settings
// file is, once a run, and then left alone.
TEST_F(HighScores, UnreadableFileIsReportedInTheErrorBoxOnce) {
  setenv("DUNMARROW_NO_DIALOG", "1", 1);
  ASSERT_TRUE(std::filesystem::create_directory(HighScorePath()));
  highScoresKept = false;
  testing::internal::CaptureStderr();
  ReadAndRecordHighScores(CurrentGameScore(game));
  ReadAndRecordHighScores(CurrentGameScore(game));
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string line = "Couldn't read the high scores " + HighScorePath() + ": a folder, not a file; the file is left as it is.\n";
  EXPECT_NE(said.find("Dunmarrow error: " + line), std::string::npos) << said;
  EXPECT_EQ(said.find(line), said.rfind(line)) << "said twice:\n" << said;
  EXPECT_TRUE(highScoresKept);
  EXPECT_EQ(highScores[0][0].score, 1600);
  highScoresKept = false;
}

}  // namespace
