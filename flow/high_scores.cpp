// The high-score tables: read when the menu is entered, the finished game put
// in, written back when the menu is left after a game.
#include "flow/high_scores.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "actors/actor.h"
#include "app/errors.h"
#include "flow/game_state.h"
#include "platform/core/file_read.h"
#include "platform/core/paths.h"
#include "settings/settings.h"
#include "sim/game_record.h"

HighScoreEntry highScores[2][HIGH_SCORE_COUNT];
int32_t newHighScoreIndex = -1;
int8_t newHighScoreTable = 1;
bool highScoresKept = false;

namespace {

// The row the last game entered, until a save has put it into the file.
struct PendingRow {
  bool waiting = false;
  int players = 1;
  HighScoreEntry entry{};
};
PendingRow pendingRow;

// The file's tables over the defaults. False when the file is there but
// cannot be read; problem then names it.
bool ReadHighScoreFile(std::string* problem) {
  SetDefaultHighScores();
  std::vector<uint8_t> bytes;
  const FileReadResult result = ReadFileBytes(HighScorePath().c_str(), FILE_LIMIT_HIGH_SCORES, &bytes, problem);
  if (result == FILE_READ_MISSING) return true;
  if (result != FILE_READ_OK) return false;
  DecodeHighScores(bytes.data(), bytes.size());
  return true;
}

void PutInt32(uint8_t* out, int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t GetInt32(const uint8_t* in) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(in[i]) << (8 * i);
  return static_cast<int32_t>(bits);
}

void GetDate(char* date, const char* field) {
  std::memcpy(date, field, HIGH_SCORE_DATE_LENGTH);
  date[HIGH_SCORE_DATE_LENGTH] = '\0';
}

void NowText(char date[HIGH_SCORE_DATE_SIZE]) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local) || std::strftime(date, HIGH_SCORE_DATE_SIZE, "%Y-%m-%d %H:%M:%S", &local) == 0) {
    std::snprintf(date, HIGH_SCORE_DATE_SIZE, "%s", HIGH_SCORE_DEFAULT_DATE);
  }
}

}  // namespace

std::string HighScorePath() {
  if (!settingsPath) return std::string();   // no settings folder: nothing is kept
  std::string path = settingsPath;
  if (path.size() >= 3) path.resize(path.size() - 3);
  return path + "his";
}

void SetDefaultHighScores() {
  for (auto& table : highScores) {
    for (int k = 0; k < HIGH_SCORE_COUNT; ++k) {
      table[k].score = 1600 - 200 * k;
      std::snprintf(table[k].date, sizeof(table[k].date), "%s", HIGH_SCORE_DEFAULT_DATE);
    }
  }
}

void EncodeHighScores(uint8_t bytes[HIGH_SCORE_FILE_SIZE]) {
  for (int j = 0; j < HIGH_SCORE_COUNT; ++j) {
    HighScoreRecord record;
    PutInt32(record.scoreOne, highScores[0][j].score);
    PutInt32(record.scoreTwo, highScores[1][j].score);
    std::memcpy(record.dateOne, highScores[0][j].date, HIGH_SCORE_DATE_LENGTH);
    std::memcpy(record.dateTwo, highScores[1][j].date, HIGH_SCORE_DATE_LENGTH);
    std::memcpy(bytes + j * sizeof(HighScoreRecord), &record, sizeof(record));
  }
}

void DecodeHighScores(const uint8_t* bytes, size_t size) {
  // A short file: the row it ends in is not taken in part, it keeps its default.
  for (int j = 0; j < HIGH_SCORE_COUNT && (j + 1) * sizeof(HighScoreRecord) <= size; ++j) {
    HighScoreRecord record;
    std::memcpy(&record, bytes + j * sizeof(HighScoreRecord), sizeof(record));
    highScores[0][j].score = GetInt32(record.scoreOne);
    highScores[1][j].score = GetInt32(record.scoreTwo);
    GetDate(highScores[0][j].date, record.dateOne);
    GetDate(highScores[1][j].date, record.dateTwo);
  }
}

int32_t GameTotal(const GameRecord& record, int numPlayers) {
  int32_t total = 0;
  for (int slot = 0; slot < (numPlayers == 1 ? 1 : 2); ++slot) {
    const Actor& hero = record.actors[slot];
    total += hero.score;
    if (!record.flow.gameAbandoned) total += hero.life + 100 * hero.extraLives + 50 * hero.potions;
  }
  return total;
}

int InsertHighScore(int numPlayers, int32_t total, const char* date) {
  HighScoreEntry* table = highScores[numPlayers == 1 ? 0 : 1];
  int row = 0;
  while (row < HIGH_SCORE_COUNT && total <= table[row].score) ++row;
  if (row == HIGH_SCORE_COUNT) return -1;
  for (int k = HIGH_SCORE_COUNT - 1; k > row; --k) table[k] = table[k - 1];
  table[row].score = total;
  std::snprintf(table[row].date, sizeof(table[row].date), "%s", date);
  return row;
}

GameScore CurrentGameScore(const GameRecord& record) {
  const int players = record.flow.players == 2 ? 2 : 1;   // the table of the game played
  return GameScore{record.flow.playTime > 0.0f, players, GameTotal(record, players)};
}

void ReadAndRecordHighScores(const GameScore& score) {
  newHighScoreIndex = -1;
  SetDefaultHighScores();
  std::string problem;
  if (!settingsPath) {
    // No folder to keep them in: the tables of this run only.
  } else if (!ReadHighScoreFile(&problem)) {
    // Reported once; the file is the user's and this run never replaces it.
    if (!highScoresKept) {
      // In a box, as an unreadable settings file is: the player would not look at standard error.
      ShowErrorF("Couldn't read the high scores %s; the file is left as it is.", problem.c_str());
    }
    highScoresKept = true;
    SetDefaultHighScores();
  }

  if (score.counted) {
    const int players = score.players;
    newHighScoreTable = static_cast<int8_t>(players);
    char date[HIGH_SCORE_DATE_SIZE];
    NowText(date);
    const int32_t total = score.total;
    newHighScoreIndex = InsertHighScore(players, total, date);
    pendingRow.waiting = newHighScoreIndex >= 0;
    pendingRow.players = players;
    pendingRow.entry.score = total;
    std::snprintf(pendingRow.entry.date, sizeof pendingRow.entry.date, "%s", date);
  }
}

void StoreHighScores() {
  // Only a game that was played leaves a row waiting.
  if (!pendingRow.waiting || highScoresKept || !settingsPath) return;
  // Another run may have saved since this one read the file: under the lock
  // the file is read again and only this run's row goes into it.
  const std::string path = HighScorePath();
  SaveLock lock(path);
  HighScoreEntry shown[2][HIGH_SCORE_COUNT];
  std::memcpy(shown, highScores, sizeof shown);
  std::string problem;
  if (!ReadHighScoreFile(&problem)) {
    std::memcpy(highScores, shown, sizeof shown);
    return;
  }
  InsertHighScore(pendingRow.players, pendingRow.entry.score, pendingRow.entry.date);
  uint8_t bytes[HIGH_SCORE_FILE_SIZE];
  EncodeHighScores(bytes);
  std::memcpy(highScores, shown, sizeof shown);
  // Through a temporary file, so that a crash mid-write cannot lose both tables.
  if (WriteFileAtomically(path, bytes, sizeof(bytes))) pendingRow.waiting = false;
}

