// The game's own random generator: the additive feedback generator behind the
// C library's rand on Debian, with its state kept as a value so that it lives
// in the game record, is copied and restored with it, and gives the same
// sequence on every system.
#pragma once

#include <cstdint>

constexpr int RANDOM_TABLE_SIZE = 31;   // degree of the feedback polynomial
constexpr int RANDOM_SEPARATION = 3;    // distance between the two taps
// The table is filled by a Lehmer generator and then run 310 times, so that
// the first numbers drawn no longer show the seed's pattern.
constexpr int RANDOM_WARM_UP = 10 * RANDOM_TABLE_SIZE;

struct GameRandom {
  int32_t table[RANDOM_TABLE_SIZE];
  int32_t front;   // index of the tap that takes the sum
  int32_t rear;    // index of the tap added to it
};

// As rand(): 0 .. 2^31 - 1.
constexpr int32_t NextGameRandom(GameRandom* random) {
  // Unsigned, so that the sum wraps as the 32-bit words of the table do.
  const uint32_t sum =
      static_cast<uint32_t>(random->table[random->front]) + static_cast<uint32_t>(random->table[random->rear]);
  random->table[random->front] = static_cast<int32_t>(sum);
  random->front = (random->front + 1) % RANDOM_TABLE_SIZE;
  random->rear = (random->rear + 1) % RANDOM_TABLE_SIZE;
  return static_cast<int32_t>(sum >> 1);
}

// The generator as srand(seed) leaves it: a seed of 0 counts as 1. Constant,
// so that the record starts as an unseeded rand does (seed 1) before any code runs.
constexpr GameRandom SeededGameRandom(uint32_t seed) {
  GameRandom random{};
  if (seed == 0) seed = 1;
  int32_t word = static_cast<int32_t>(seed);
  random.table[0] = word;
  for (int i = 1; i < RANDOM_TABLE_SIZE; ++i) {
    // 16807 * word mod (2^31 - 1) by Schrage's method, without overflow.
    const int32_t hi = word / 127773;
    const int32_t lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) word += 2147483647;
    random.table[i] = word;
  }
  random.front = RANDOM_SEPARATION;
  random.rear = 0;
  for (int i = 0; i < RANDOM_WARM_UP; ++i) NextGameRandom(&random);
  return random;
}

inline void SeedGameRandom(GameRandom* random, uint32_t seed) { *random = SeededGameRandom(seed); }
