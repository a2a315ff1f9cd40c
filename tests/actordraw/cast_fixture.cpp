/*
 * Runs a suite from inside the data folder, where the actor models are loaded once, and resets the
 * game's globals before each test, so that Place can fill a roster slot with the look asked for.
 */
#include "cast_fixture.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "app/controls.h"
#include "harness.h"
#include "settings/settings.h"

std::string CastTest::previousFolder;
bool CastTest::loaded = false;

void CastTest::SetUpTestSuite() {
  char here[PATH_MAX];
  if (getcwd(here, sizeof here)) previousFolder = here;
  const char* data = std::getenv("DUNMARROW_BIN_DIR");
  // Without the folder, loaded stays false and SetUp fails each test with that reason.
  if (!data || chdir(data) != 0) return;
  loaded = HarnessLoadActorModels();
}

void CastTest::TearDownTestSuite() {
  HarnessFreeActorModels();
  loaded = false;
  if (!previousFolder.empty() && chdir(previousFolder.c_str()) != 0) {
    // Nothing left to do: the process ends with the suite.
  }
}

void CastTest::SetUp() {
  ASSERT_TRUE(loaded) << "the actor models of DUNMARROW_BIN_DIR could not be loaded";
  difficulty = 1;
  settings.numplayers = 1;
  settings.highdetails = true;
  InitHeroes();
}

Actor* CastTest::Place(const Look& look, int slot, float x, float y, float z) {
  Actor* actor = &actors[slot];
  // A hero ignores slot: hero2 asked for at slot 9 lands in slot 1.
  if (look.kind == KIND_HERO) {
    // InitHeroes gives slot 0 and 1 their own skins; a hero look is its slot.
    actor = &actors[look.variant];
    actor->life = HERO_LIFE;
    actor->invulnerable = false;
  } else {
    SetUpEnemy(slot, look.kind, look.variant, 0, 0, 100, 10);
  }
  actor->active = true;
  actor->x = x;
  actor->y = y;
  actor->z = z;
  actor->state = STATE_STAND;
  actor->stateTime = 0.0f;
  actor->facing = 2;
  return actor;
}
