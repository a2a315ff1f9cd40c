// The real generated actor models, loaded from the data folder, and actors
// of every look set up the way the stage loader sets them up.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "actors/actor.h"

// One look of the cast: the kind and the variant that picks its skins.
struct Look {
  const char* name;
  int kind;      // ActorKind
  int variant;   // enemies only; the hero's look is its slot
};

constexpr Look LOOKS[] = {
    {"hero1", KIND_HERO, 0},      {"hero2", KIND_HERO, 1},      {"raider1a", KIND_RAIDER1, 0},
    {"raider1b", KIND_RAIDER1, 1}, {"ghost", KIND_RAIDER1, 2},   {"raider2a", KIND_RAIDER2, 0},
    {"raider2b", KIND_RAIDER2, 1}, {"raider2c", KIND_RAIDER2, 2}, {"knight", KIND_KNIGHT, 0},
    {"bigknight", KIND_KNIGHT, 1},
};

class CastTest : public ::testing::Test {
 protected:
  // Enters the data folder (DUNMARROW_BIN_DIR) and loads the 24 actor models.
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // The look in a slot, at (x, y, z), standing, facing +x; heroes use slot 0 or 1.
  static Actor* Place(const Look& look, int slot, float x, float y, float z);

  static std::string previousFolder;
  static bool loaded;
};
