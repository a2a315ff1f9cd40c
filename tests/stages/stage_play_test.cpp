// The bot plays every generated stage headless on normal difficulty, alone and
// in pairs, for a few fixed seeds: each stage is cleared within a few minutes
// of game time, every enemy is reached and beaten (its slot ends inactive) and
// no hero ever stands outside the map. A whole game carries life, lives and
// potions from stage to stage. Heroes who press nothing are left alone while
// the stage title shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "actors/actor.h"
#include "bot.h"
#include "harness.h"
#include "sim/step_input.h"
#include "harness_stage_folder.h"
#include "world/stage.h"

namespace {

constexpr float STAGE_SECONDS = 300.0f;   // game time a stage may take at most
constexpr unsigned SEEDS[] = {1, 2, 3};

struct StageRun {
  bool loaded = false;
  bool cleared = false;
  float seconds = 0.0f;       // game time played
  int enemies = 0;            // at the start
  int enemiesLeft = 0;        // active slots at the end
  int livesLost[2] = {0, 0};  // respawns plus a lost last life
  bool outside = false;       // a hero stood outside the map
  std::string leftOver;       // the enemies still active, for the failure message
};

std::string Describe(const Actor& a, int slot) {
  char text[160];
  std::snprintf(text, sizeof text, "  slot %d kind %d at %.2f, %.2f, z %.2f state %d life %d\n", slot, a.kind, a.x,
                a.y, a.z, a.state, a.life);
  return text;
}

int LivesCounted(const Actor& hero) { return hero.active ? hero.extraLives : -1; }

// Plays the stage already started in the harness until it is over or time runs out.
StageRun PlayLoadedStage(int players) {
  StageRun run;
  run.loaded = true;
  BotState bots[2];
  BotInit(&bots[0], 0);
  BotInit(&bots[1], 1);
  int livesBefore[2] = {LivesCounted(actors[0]), LivesCounted(actors[1])};
  run.enemies = HarnessEnemiesLeft();
  const int64_t first = harnessSteps;
  const int64_t last = first + static_cast<int64_t>(STAGE_SECONDS * STEPS_PER_SECOND);
  while (!HarnessStageOver() && harnessSteps < last) {
    for (int slot = 0; slot < players; ++slot) BotDecide(&bots[slot]);
    HarnessStep();
    for (int slot = 0; slot < players; ++slot) {
      const Actor& h = actors[slot];
      if (h.active && (h.x < 0.0f || h.y < 0.0f || h.x >= stage->length || h.y >= stage->width)) run.outside = true;
    }
  }
  run.seconds = (harnessSteps - first) * STEP_SECONDS;
  run.enemiesLeft = HarnessEnemiesLeft();
  run.cleared = run.enemiesLeft == 0 && (actors[0].active || actors[1].active);
  for (int slot = 0; slot < players; ++slot) run.livesLost[slot] = livesBefore[slot] - LivesCounted(actors[slot]);
  for (int slot = FIRST_ENEMY_SLOT; slot < ACTOR_COUNT; ++slot)
    if (actors[slot].active) run.leftOver += Describe(actors[slot], slot);
  for (int slot = 0; slot < players; ++slot) run.leftOver += "  hero" + Describe(actors[slot], slot);
  return run;
}

class StagePlay : public HarnessStageFolder {
 protected:
  static void SetUpTestSuite() {}
  static void Begin(int players, unsigned seed) {
    HarnessOptions options;
    options.numPlayers = players;
    options.seed = seed;
    options.difficulty = 1;
    HarnessBegin(options);
    HarnessNewGame();
  }
};

void ExpectCleared(const StageRun& run, const std::string& what) {
  ASSERT_TRUE(run.loaded) << what;
  EXPECT_TRUE(run.cleared) << what << ": " << run.enemiesLeft << " of " << run.enemies << " enemies left after "
                           << run.seconds << " s\n" << run.leftOver;
  EXPECT_EQ(run.enemiesLeft, 0) << what;
  EXPECT_FALSE(run.outside) << what << ": a hero left the map";
}

TEST_F(StagePlay, BotClearsEveryStageAloneAndInPairs) {
  for (int number = 1; number <= 4; ++number)
    for (int players = 1; players <= 2; ++players)
      for (unsigned seed : SEEDS) {
        std::ostringstream what;
        what << "stage " << number << ", " << players << " player(s), seed " << seed;
        SCOPED_TRACE(what.str());
        Begin(players, seed);
        ASSERT_TRUE(HarnessLoadStage(number));
        const StageRun run = PlayLoadedStage(players);
        ExpectCleared(run, what.str());
        std::printf("%s: %s in %.1f s, %d enemies, lives lost %d / %d\n", what.str().c_str(),
                    run.cleared ? "cleared" : "NOT cleared", run.seconds, run.enemies, run.livesLost[0],
                    players == 2 ? run.livesLost[1] : 0);
      }
}

TEST_F(StagePlay, BotFinishesAWholeGameWithLifeLivesAndPotionsCarriedOver) {
  Begin(1, SEEDS[0]);
  for (int number = 1; number <= 4; ++number) {
    SCOPED_TRACE(testing::Message() << "stage " << number);
    ASSERT_TRUE(HarnessLoadStage(number));
    const int potionsBefore = actors[0].potions;
    const StageRun run = PlayLoadedStage(1);
    ExpectCleared(run, "stage " + std::to_string(number) + " of the game");
    EXPECT_LE(actors[0].potions, potionsBefore);
    std::printf("game, stage %d: %s in %.1f s, lives lost %d, life %d, lives %d, potions %d\n", number,
                run.cleared ? "cleared" : "NOT cleared", run.seconds, run.livesLost[0], actors[0].life,
                actors[0].extraLives, actors[0].potions);
    if (!run.cleared) break;
  }
}

// The stage title shows for 4 s; a player who has not found the keys yet
// must not be knocked about meanwhile.
TEST_F(StagePlay, IdleHeroesAreNotHitInTheOpeningSeconds) {
  constexpr float IDLE_SECONDS = 5.0f;
  for (int number = 1; number <= 4; ++number)
    for (int players = 1; players <= 2; ++players)
      for (unsigned seed = 1; seed <= 10; ++seed) {
        std::ostringstream what;
        what << "stage " << number << ", " << players << " player(s), seed " << seed;
        SCOPED_TRACE(what.str());
        Begin(players, seed);
        ASSERT_TRUE(HarnessLoadStage(number));
        const IdleRun run = HarnessPlayIdle(IDLE_SECONDS);
        EXPECT_FLOAT_EQ(run.seconds, IDLE_SECONDS);
        for (int slot = 0; slot < players; ++slot) {
          EXPECT_TRUE(actors[slot].active) << "hero " << slot + 1;
          EXPECT_EQ(actors[slot].life, HERO_LIFE) << "hero " << slot + 1;
          EXPECT_EQ(run.blows[slot], 0) << "hero " << slot + 1 << " first hit at " << run.firstBlow[slot] << " s";
        }
      }
}

}  // namespace
