// The game's generator gives the C library's rand sequence, from the same
// seeds, as a value that can be copied and carried on.
#include <gtest/gtest.h>

#include <cstdlib>

#include "sim/random.h"

namespace {

TEST(GameRandom, GivesTheCLibrarysSequenceForEverySeed) {
  // 0 counts as 1; the rest cover small, large, and sign-bit seeds.
  const uint32_t seeds[] = {0, 1, 2, 7, 12345, 2147483646u, 2147483647u, 2147483648u, 0xDEADBEEFu, 0xFFFFFFFFu};
  for (uint32_t seed : seeds) {
    SCOPED_TRACE(seed);
    std::srand(seed);
    GameRandom random = SeededGameRandom(seed);
    for (int draw = 0; draw < 100000; ++draw) {
      const int32_t expected = std::rand();
      ASSERT_EQ(NextGameRandom(&random), expected) << "draw " << draw;
    }
  }
}

TEST(GameRandom, ACopyCarriesOnWhereTheOriginalStood) {
  GameRandom random = SeededGameRandom(99);
  for (int k = 0; k < 1000; ++k) NextGameRandom(&random);
  GameRandom copy = random;
  for (int k = 0; k < 1000; ++k) ASSERT_EQ(NextGameRandom(&copy), NextGameRandom(&random));
}

TEST(GameRandom, AnUnseededRecordDrawsAsAnUnseededRand) {
  // A constant, so the record starts seeded before any code runs.
  constexpr GameRandom unseeded = SeededGameRandom(1);
  GameRandom random = unseeded;
  std::srand(1);
  for (int k = 0; k < 100; ++k) ASSERT_EQ(NextGameRandom(&random), std::rand());
}

}  // namespace
