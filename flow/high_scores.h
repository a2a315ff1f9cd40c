// The two high-score tables (one and two players) and the file that keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/step_input.h"

constexpr int HIGH_SCORE_COUNT = 8;
constexpr int HIGH_SCORE_DATE_SIZE = 20;      // 19 characters and a zero
constexpr int HIGH_SCORE_DATE_LENGTH = 19;    // "%Y-%m-%d %H:%M:%S"
constexpr int HIGH_SCORE_ENTRY_MIN = 200;     // the default table's lowest row
constexpr char HIGH_SCORE_DEFAULT_DATE[] = "2003-11-14 22:00:00";

struct HighScoreEntry {
  int32_t score;                      // points
  char date[HIGH_SCORE_DATE_SIZE];    // local date and time the row was made
};

// One row number of both tables as the file holds it; every field is bytes,
// so the compiler adds no padding and the size is the file's record size.
struct HighScoreRecord {
  uint8_t scoreOne[4];                       // int32 little-endian, one-player table
  uint8_t scoreTwo[4];                       // int32 little-endian, two-player table
  char dateOne[HIGH_SCORE_DATE_LENGTH];      // no terminator
  char dateTwo[HIGH_SCORE_DATE_LENGTH];      // no terminator
};
static_assert(sizeof(HighScoreRecord) == 46, "the high-score file has 46-byte records");
constexpr size_t HIGH_SCORE_FILE_SIZE = HIGH_SCORE_COUNT * sizeof(HighScoreRecord);
static_assert(HIGH_SCORE_FILE_SIZE == 368, "the high-score file is 368 bytes");

// Whole run. Table 0 one player, table 1 two players; row 0 the best.
extern HighScoreEntry highScores[2][HIGH_SCORE_COUNT];
extern int32_t newHighScoreIndex;   // row the last game entered, -1 none
extern int8_t newHighScoreTable;    // players (1 or 2) of the table holding that row

// Set when the high-score file is there but cannot be read: this run then
// never writes it.
extern bool highScoresKept;

// settingsPath with its last three characters replaced by "his"; empty without a settings path.
std::string HighScorePath();
void SetDefaultHighScores();
// The file's bytes for the current tables.
void EncodeHighScores(uint8_t bytes[HIGH_SCORE_FILE_SIZE]);
// Fills the tables from the first size bytes of a file; rows not read whole keep their defaults.
void DecodeHighScores(const uint8_t* bytes, size_t size);
// The total of the heroes of the record's game with numPlayers players, as
// they stand now: score, life, 100 a life and 50 a potion left; a game
// abandoned (Esc twice) counts only the score, the damage dealt, and nothing
// for what was not played.
int32_t GameTotal(const GameRecord& record, int numPlayers);
// Puts total into the table of numPlayers below every row it does not beat;
// the row gets date. Returns the row, or -1 when it beats none.
int InsertHighScore(int numPlayers, int32_t total, const char* date);

// The game of the record as it stands: counted when it had unpaused play.
GameScore CurrentGameScore(const GameRecord& record);
// Defaults, then the file, then the score when it counts.
// A file that cannot be read is reported once (stderr) and kept from then on.
void ReadAndRecordHighScores(const GameScore& score);
// When the game just played entered a row: under the save lock, reads the
// file as it is now, inserts that row and writes it back, so that rows
// another run saved meanwhile stay. A failed write is skipped silently.
void StoreHighScores();
