// The game record: the globals of play are its fields, and what it saves
// covers what play reads, but not what only drawing keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "actors/actor.h"
#include "app/controls.h"
#include "flow/game_state.h"
#include "flow/high_scores.h"
#include "scene/camera.h"
#include "sim/game_record.h"
#include "sim/step.h"

namespace {

// The tests write to the one global record, so the fixture copies it first and puts it back
// afterwards. Clearing the actors gives each test a board with no leftovers in use.
class GameRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = game;
    for (Actor& a : game.actors) a = Actor{};
  }
  void TearDown() override { game = saved; }
  GameRecord saved;
};

// Compares addresses, not values: a separate variable that merely held the same number would fail.
TEST_F(GameRecordTest, ThePlayGlobalsAreFieldsOfTheRecord) {
  EXPECT_EQ(&actors[5], &game.actors[5]);
  EXPECT_EQ(&gameState, &game.flow.gameState);
  EXPECT_EQ(&cameraX, &game.camera.x);
  EXPECT_EQ(&scrollLimit, &game.camera.scrollLimit);
  EXPECT_EQ(&controlState[3], &game.controls.state[3]);
  EXPECT_EQ(&previousPressTicks[21], &game.controls.previousPressTicks[21]);
  EXPECT_EQ(&difficulty, &game.flow.difficulty);
}

TEST_F(GameRecordTest, EveryFieldOfPlayChangesTheHashAndDrawingsOwnDoNot) {
  // Slots 0 and 3 are put in use before the base hash is taken, because the hash passes over what
  // an empty slot holds. Slots 150 and 160 stay empty for the rows that need one.
  actors[3].active = true;
  actors[3].kind = KIND_KNIGHT;
  actors[0].active = true;
  const uint32_t base = HashGameRecord(game);
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas capture nothing and reach the record
    // through globals.
    void (*change)();
    // Whether SameGameRecord must notice the change; hashed says the same of HashGameRecord and
    // differs from it in the row for the number of players.
    bool counts;
    bool hashed = counts;   // a replay's header fixes what counts but is not hashed
  };
  const Case cases[] = {
      {"number of players", [] { game.flow.players = 3 - game.flow.players; }, true, false},
      {"step clock", [] { ++game.steps; }, true},
      {"generator", [] { NextGameRandom(&game.random); }, true},
      {"control slot", [] { controlState[7] = 2; }, true},
      {"press time", [] { pressTicks[0] = 1234; }, true},
      {"game state", [] { gameState = GAME_PLAY; }, true},
      {"quit prompt clock", [] { game.flow.quitRequestTime = 0.5f; }, true},
      {"camera", [] { cameraY = 13.0f; }, true},
      {"scroll limit", [] { scrollLimit = 24.0f; }, true},
      {"game state clock", [] { gameStateTime = 1.5f; }, true},
      {"stage number", [] { stageNumber = 3; }, true},
      {"paused", [] { paused = !paused; }, true},
      {"quit prompt shown", [] { quitRequested = !quitRequested; }, true},
      {"play time", [] { playTime = 12.0f; }, true},
      {"first stage", [] { firstStage = 2; }, true},
      {"difficulty", [] { difficulty = 2; }, true},
      {"abandoned", [] { game.flow.gameAbandoned = !game.flow.gameAbandoned; }, true},
      {"previous press time", [] { previousPressTicks[12] = 900; }, true},
      {"an actor's place", [] { actors[3].x = 4.0f; }, true},
      {"an actor's life", [] { actors[3].life -= 7; }, true},
      {"an actor's state clock", [] { actors[3].stateTime += 0.25f; }, true},
      {"an actor's hit stop", [] { actors[3].hitStop = 0.1f; }, true},
      {"a hero's score", [] { actors[0].score += 5; }, true},
      {"an actor's target", [] { SetTarget(&actors[3], &actors[1]); }, true},
      {"another slot in use", [] { actors[150].active = true; }, true},
      {"an actor's model", [] { actors[3].models[0] = reinterpret_cast<Model*>(&game); }, false},
      {"what an empty slot holds", [] { actors[160].x = 99.0f; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row is undone at the end of its pass, so base stays valid for the next. A change must
    // really alter the value: a row that sets a constant would fail if the field already held it,
    // which is why flags are toggled and players goes from 1 to 2 or back by 3 - players.
    const GameRecord before = game;
    c.change();
    EXPECT_EQ(HashGameRecord(game) != base, c.hashed);
    EXPECT_EQ(SameGameRecord(game, before), !c.counts);
    game = before;
  }
}

// The time is the total steps * 1000 / 60 rounded down, not a sum of rounded steps: adding 16 each
// time would give 960 after 60 steps instead of 1000. In the last row 4300000000 wraps to 5032704.
// There steps * 1000 is itself far beyond 32 bits, so a 32-bit product would overflow before the
// division.
TEST_F(GameRecordTest, TheStepClockCountsMillisecondsOfSixtiethsOfASecond) {
  const struct {
    uint32_t steps, ms;
  } cases[] = {{0, 0}, {1, 16}, {2, 33}, {3, 50}, {60, 1000}, {61, 1016},
                // past 2^32 ms it wraps, as the tick counter did: press times are compared unsigned
                {258000000, static_cast<uint32_t>(4300000000ull)}};
  for (const auto& c : cases) EXPECT_EQ(StepClockMs(c.steps), c.ms) << c.steps;
}

}  // namespace
