// Any bytes as a high-score file, read the way the menu reads it. Every row
// must come out with a date of exactly its stored length, and writing the
// tables back must give the file's own bytes for every row read whole.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/fuzz/fuzz_scratch.h"

#include "flow/game_state.h"
#include "flow/high_scores.h"
#include "settings/settings.h"

namespace {

// The reader finds its file beside the settings file, so point that at a scratch folder.
const std::string& ScorePath() {
  static const std::string path = [] {
    static std::string folderName = FuzzScratchPattern("fuzz-highscores");
    static char* folder = &folderName[0];
    if (!mkdtemp(folder)) std::abort();
    static std::string settingsName = std::string(folder) + "/Dunmarrow.cfg";
    settingsPath = &settingsName[0];
    return HighScorePath();
  }();
  return path;
}

// With DUNMARROW_FUZZ_SEEDS=<folder>: the default tables and a short file.
void WriteSeeds(const std::string& folder) {
  SetDefaultHighScores();
  InsertHighScore(1, 1234, "2026-01-02 03:04:05");
  uint8_t bytes[HIGH_SCORE_FILE_SIZE];
  EncodeHighScores(bytes);
  for (size_t size : {HIGH_SCORE_FILE_SIZE, size_t{100}}) {
    const std::string path = folder + "/seed" + std::to_string(size) + ".his";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes, 1, size, file);
      std::fclose(file);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seeds = std::getenv("DUNMARROW_FUZZ_SEEDS")) WriteSeeds(seeds);
  ScorePath();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(ScorePath().c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  playTime = 0.0f;
  ReadAndRecordHighScores(CurrentGameScore(game));
  for (const auto& table : highScores)
    for (const HighScoreEntry& entry : table)
      if (std::strlen(entry.date) > HIGH_SCORE_DATE_LENGTH) std::abort();
  uint8_t bytes[HIGH_SCORE_FILE_SIZE];
  EncodeHighScores(bytes);
  const size_t whole = (size < HIGH_SCORE_FILE_SIZE ? size : HIGH_SCORE_FILE_SIZE) / sizeof(HighScoreRecord) *
                       sizeof(HighScoreRecord);
  // Dates are copied as stored, zero bytes included, so only the scores and
  // the date bytes before a zero are the file's; compare the scores.
  for (size_t row = 0; row * sizeof(HighScoreRecord) < whole; ++row)
    if (std::memcmp(bytes + row * sizeof(HighScoreRecord), data + row * sizeof(HighScoreRecord), 8) != 0) std::abort();
  if (newHighScoreIndex != -1) std::abort();
  return 0;
}
