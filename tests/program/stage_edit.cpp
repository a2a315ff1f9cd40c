/*
 * Unscrambles a stage map, drops each enemy record token by token, and scrambles the rest back,
 * one token per line.
 */
#include "tests/program/stage_edit.h"

#include <fstream>
#include <sstream>

#include "content/writers/writers.h"
#include "tests/program/game_process.h"

bool WriteStageWithoutEnemies(const std::string& from, const std::string& to) {
  std::istringstream tokens(UnscrambleDnmx(ReadWholeFile(from)));
  std::string plain, token;
  int skip = 0;
  while (tokens >> token) {
    if (skip > 0) {
      --skip;
    } else if (token == "enemy") {
      // Must match the record's length: a seventh value would stay behind as a stray token.
      skip = 6;   // kind, variant, column, row, life, damage
    } else {
      plain += token + "\n";
    }
  }
  const std::string scrambled = ScrambleDnmx(plain);
  if (scrambled.empty()) return false;
  // Truncates only now, with the source fully read, so both paths may name one file.
  std::ofstream file(to, std::ios::binary | std::ios::trunc);
  file << scrambled;
  return static_cast<bool>(file);
}
