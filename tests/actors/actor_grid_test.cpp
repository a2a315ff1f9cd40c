// The actor grid proposes candidates to the support query; the query must give
// the plain scan's answers. Checked on hand-made rosters at the grid's edges,
// and on recorded bot play of every stage and of the benchmarks' full rosters:
// the play is recorded once with the grid, replayed with the plain scan, and
// every answer and the game record after every step must be the same bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "actor_fixture.h"
#include "bench_roster.h"
#include "actors/actor_grid.h"
#include "actors/movement.h"
#include "app/controls.h"
#include "bot.h"
#include "harness.h"
#include "scene/camera.h"
#include "sim/game_record.h"
#include "world/terrain_query.h"

namespace {

// The slots a plain scan finds within the support reach of (x, y).
std::vector<int> InReach(float x, float y) {
  std::vector<int> slots;
  for (int i = 0; i < ACTOR_COUNT; ++i) {
    const Actor& p = actors[i];
    const float reach = p.radius + SUPPORT_MARGIN;
    if (p.active && p.x - reach < x && x < p.x + reach && p.y - reach < y && y < p.y + reach) slots.push_back(i);
  }
  return slots;
}

// What the grid proposes at (x, y); each slot once, in rising order.
std::vector<int> Near(float x, float y) {
  uint8_t slots[ACTOR_COUNT];
  const int count = ActorsNear(x, y, slots);
  std::vector<int> near(slots, slots + count);
  for (size_t k = 1; k < near.size(); ++k) EXPECT_LT(near[k - 1], near[k]) << "out of slot order";
  return near;
}

bool Contains(const std::vector<int>& all, const std::vector<int>& some) {
  size_t at = 0;
  for (int slot : all)
    if (at < some.size() && some[at] == slot) ++at;
  return at == some.size();
}

class ActorGridTest : public ActorTest {
 protected:
  void TearDown() override {
    ClearActorGrid();
    ActorTest::TearDown();
  }
};

TEST_F(ActorGridTest, ProposesInSlotOrderAcrossTheWholeTable) {
  // Slots on both sides of every 64-slot word, all on one spot, in a grid
  // built with them elsewhere first, so each is moved into place; one more
  // actor far off makes the grid span both places.
  const int slots[] = {0, 1, 63, 64, 127, 128, 150, ACTOR_COUNT - 1};
  for (int slot : slots) {
    if (slot < FIRST_ENEMY_SLOT) PlaceHero(slot, 30.0f, 20.0f);
    else PlaceEnemy(slot, KIND_RAIDER1, 30.0f, 20.0f);
  }
  PlaceEnemy(100, KIND_KNIGHT, 5.0f, 3.0f);
  BuildActorGrid(SUPPORT_MARGIN);
  for (int slot : slots) {
    actors[slot].x = 12.25f;
    actors[slot].y = 7.5f;
    ActorGridMoved(&actors[slot]);
  }
  EXPECT_EQ(Near(12.25f, 7.5f), std::vector<int>(std::begin(slots), std::end(slots)));
  EXPECT_TRUE(Near(30.0f, 20.0f).empty());
  ClearActorGrid();
  EXPECT_EQ(Near(30.0f, 20.0f).size(), static_cast<size_t>(ACTOR_COUNT));
}

// Every actor in reach of a query point is proposed, wherever the roster
// stands; and the support answers are the plain scan's.
TEST_F(ActorGridTest, ProposesEveryActorInReach) {
  MakeStage(30, 400, 5.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<float> positions;   // x, y pairs for slots 0, 2, 3, ...
  };
  const Case cases[] = {
      {"a crowd on cell borders", {10.0f, 10.0f, 10.5f, 10.0f, 10.0f, 10.5f, 11.0f, 11.0f, 9.5f, 9.5f}},
      {"touching at the margin", {20.0f, 5.0f, 20.6499f, 5.0f, 20.65f, 5.6f}},
      {"spread wider than the grid holds", {1.0f, 1.0f, 390.0f, 28.0f, 200.0f, 15.0f, 200.3f, 15.2f}},
      {"far outside the stage", {-5000.0f, -7000.0f, 50000.0f, 3.0f, 12.0f, 12.0f, 12.2f, 12.1f}},
      {"not a number and infinite", {nan, 3.0f, 5.0f, inf, 12.0f, 12.0f, 12.3f, 12.0f}},
      {"beyond the grid's coordinates", {2e6f, 2e6f, 2e6f + 0.4f, 2e6f, 12.0f, 12.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(actors, 0, sizeof actors);
    std::vector<Actor*> placed;
    for (size_t k = 0; k + 1 < c.positions.size(); k += 2) {
      const int slot = k == 0 ? 0 : static_cast<int>(k / 2) + 1;
      Actor* a = slot == 0 ? PlaceHero(0, 10.0f, 10.0f) : PlaceEnemy(slot, KIND_KNIGHT, 10.0f, 10.0f);
      a->x = c.positions[k];
      a->y = c.positions[k + 1];
      a->z = 5.0f + 0.1f * static_cast<float>(k);   // each top its own, so an answer names its actor
      placed.push_back(a);
    }
    // The one asking: an enemy (no wall ahead of it) far off, tall enough that
    // everyone's feet are below its head; the rear wall out of the way.
    Actor* self = &actors[ACTOR_COUNT - 1];
    self->kind = KIND_RAIDER1;
    self->x = self->y = -1e4f;
    self->height = 1e7f;
    cameraX = -1e8f;
    std::vector<float> plain;
    std::vector<std::pair<float, float>> points;
    for (const Actor* a : placed) {
      for (float dx : {-0.47f, -0.3f, 0.0f, 0.29f, 0.4699f, 0.52f}) {
        for (float dy : {-0.41f, 0.0f, 0.35f}) points.push_back({a->x + dx, a->y + dy});
      }
    }
    // Footprints of a hero, a knight, one wider than any, one beyond the
    // grid's coordinates and one not a number.
    const float halfSides[] = {0.3f, 0.42f, 1.7f, 2e5f, nan};
    std::vector<float> plainUnder;
    for (const auto& [x, y] : points) {
      plain.push_back(SupportAt(self, x, y));
      for (float r : halfSides) plainUnder.push_back(SupportUnder(self, x, y, r));
    }
    BuildActorGrid(SUPPORT_MARGIN);
    for (size_t k = 0; k < points.size(); ++k) {
      const auto [x, y] = points[k];
      EXPECT_TRUE(Contains(Near(x, y), InReach(x, y))) << "at " << x << ", " << y;
      const float answer = SupportAt(self, x, y);
      EXPECT_EQ(std::memcmp(&answer, &plain[k], sizeof answer), 0) << "at " << x << ", " << y;
      for (size_t h = 0; h < std::size(halfSides); ++h) {
        const float under = SupportUnder(self, x, y, halfSides[h]);
        EXPECT_EQ(std::memcmp(&under, &plainUnder[k * std::size(halfSides) + h], sizeof under), 0)
            << "at " << x << ", " << y << ", half-side " << halfSides[h];
      }
    }
    // One actor moved across the grid is proposed at its new place (and
    // wherever it may still be in reach) without a rebuild.
    Actor* mover = placed.back();
    const float oldX = mover->x, oldY = mover->y;
    mover->x = 390.5f;
    mover->y = 2.5f;
    ActorGridMoved(mover);
    for (const auto& [x, y] : {std::pair{390.5f, 2.5f}, std::pair{390.9f, 2.1f}, std::pair{oldX, oldY}})
      EXPECT_TRUE(Contains(Near(x, y), InReach(x, y))) << "after the move, at " << x << ", " << y;
    EXPECT_FALSE(InReach(390.9f, 2.1f).empty());
    ClearActorGrid();
    EXPECT_EQ(Near(0.0f, 0.0f).size(), static_cast<size_t>(ACTOR_COUNT));
  }
}

TEST_F(ActorGridTest, AFootprintNoGridCanBoundLeavesThePlainScan) {
  MakeStage(30, 40, 5.0f);
  for (float radius : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    std::memset(actors, 0, sizeof actors);
    PlaceHero(0, 10.0f, 10.0f);
    PlaceEnemy(2, KIND_RAIDER1, 30.0f, 20.0f)->radius = radius;
    BuildActorGrid(SUPPORT_MARGIN);
    EXPECT_FALSE(ActorGridOn());
    EXPECT_EQ(Near(10.0f, 10.0f).size(), static_cast<size_t>(ACTOR_COUNT));
  }
}

// --- Recorded bot play of every stage, with the grid and with the plain scan.

struct Controls {
  int32_t state[CONTROL_SLOT_COUNT];
  int32_t press[CONTROL_SLOT_COUNT];
  int32_t previousPress[CONTROL_SLOT_COUNT];
};

// Per frame: how many support answers, a hash of their bytes, and a hash of
// the game record's bytes after the step.
struct FrameAnswers {
  uint32_t count;
  uint64_t hash;
  uint64_t record;
};

std::vector<FrameAnswers>* answerLog = nullptr;

void Mix(uint64_t* hash, const void* bytes, size_t size) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < size; ++i) *hash = (*hash ^ p[i]) * 1099511628211ull;
}

void LogAnswer(const Actor* self, float x, float y, float support) {
  FrameAnswers& frame = answerLog->back();
  const int32_t slot = static_cast<int32_t>(self - actors);
  ++frame.count;
  Mix(&frame.hash, &slot, sizeof slot);
  Mix(&frame.hash, &x, sizeof x);
  Mix(&frame.hash, &y, sizeof y);
  Mix(&frame.hash, &support, sizeof support);
}

// Enemies in every free slot, ahead of the hero, so they all come at once.
void FillTheRoster() {
  int slot = FIRST_ENEMY_SLOT;
  for (int column = static_cast<int>(actors[0].x) + 3; column < stage->length - 1 && slot < ACTOR_COUNT; ++column) {
    for (int row = 1; row < stage->width - 1 && slot < ACTOR_COUNT; row += 2) {
      while (slot < ACTOR_COUNT && actors[slot].active) ++slot;
      if (slot == ACTOR_COUNT) break;
      SetUpEnemy(slot, KIND_RAIDER1 + slot % 3, slot % 4, column, row, 60, 8);
      actors[slot].z = FootprintGround(stage, actors[slot].x, actors[slot].y, actors[slot].radius);
    }
  }
}

// Who is on the stage besides its own cast.
enum Crowd {
  OWN_CAST,
  CROWD_AHEAD,        // FillTheRoster
  BENCH_ALONG_STAGE,  // the benchmarks' full rosters
  BENCH_AROUND_HERO,
};

struct Play {
  std::vector<FrameAnswers> answers;
  Actor roster[ACTOR_COUNT];
  float cameraX;
};

// Plays the stage with the bot when `recorded` is empty (filling it), else
// replays what it holds; the grid as asked.
void PlayStage(int number, int players, Crowd crowd, bool grid, int maxFrames, std::vector<Controls>* recorded,
               Play* play) {
  HarnessOptions options;
  options.numPlayers = players;
  options.seed = 7;
  // Both runs from the same bytes: a new stage keeps some fields of the slots'
  // last occupants (previousState, previousZ), which would differ otherwise.
  std::memset(actors, 0, sizeof actors);
  HarnessBegin(options);
  HarnessNewGame();
  ASSERT_TRUE(HarnessLoadStage(number));
  if (crowd == CROWD_AHEAD) FillTheRoster();
  if (crowd == BENCH_ALONG_STAGE) FillRoster(ROSTER_ALONG_STAGE);
  if (crowd == BENCH_AROUND_HERO) FillRoster(ROSTER_AROUND_HERO);
  actorGridEnabled = grid;
  answerLog = &play->answers;
  supportObserver = LogAnswer;
  const bool replay = !recorded->empty();
  std::vector<uint8_t> recordBytes;
  BotState bots[2];
  BotInit(&bots[0], 0);
  BotInit(&bots[1], 1);
  for (int frame = 0; frame < maxFrames && !HarnessStageOver(); ++frame) {
    if (replay) {
      if (frame >= static_cast<int>(recorded->size())) break;
      const Controls& c = (*recorded)[frame];
      std::memcpy(controlState, c.state, sizeof controlState);
      std::memcpy(pressTicks, c.press, sizeof pressTicks);
      std::memcpy(previousPressTicks, c.previousPress, sizeof previousPressTicks);
    } else {
      for (int slot = 0; slot < players; ++slot) BotDecide(&bots[slot]);
      Controls c;
      std::memcpy(c.state, controlState, sizeof controlState);
      std::memcpy(c.press, pressTicks, sizeof pressTicks);
      std::memcpy(c.previousPress, previousPressTicks, sizeof previousPressTicks);
      recorded->push_back(c);
    }
    play->answers.push_back({0, 14695981039346656037ull, 14695981039346656037ull});
    HarnessStep();
    recordBytes.clear();   // the record is appended
    SaveGameRecord(game, &recordBytes);
    Mix(&play->answers.back().record, recordBytes.data(), recordBytes.size());
  }
  supportObserver = nullptr;
  answerLog = nullptr;
  actorGridEnabled = true;
  std::memcpy(play->roster, actors, sizeof actors);
  play->cameraX = cameraX;
  HarnessFreeStage();
}

class RecordedPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* data = std::getenv("DUNMARROW_BIN_DIR");
    ASSERT_TRUE(data) << "DUNMARROW_BIN_DIR is not set";
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    previous = here;
    ASSERT_EQ(chdir(data), 0);
    ASSERT_TRUE(HarnessLoadActorModels());
  }
  void TearDown() override {
    HarnessFreeActorModels();
    if (!previous.empty()) {
      EXPECT_EQ(chdir(previous.c_str()), 0);
    }
  }
  std::string previous;
};

TEST_F(RecordedPlay, TheGridChangesNoSupportAnswerAndNoByteOfTheRecord) {
  struct Case {
    int stage, players;
    Crowd crowd;
    int frames;   // at most; play ends earlier when the stage does
  };
  const Case cases[] = {
      {1, 1, OWN_CAST, 3000}, {2, 1, OWN_CAST, 3000}, {3, 1, OWN_CAST, 3000}, {4, 1, OWN_CAST, 3000},
      {1, 2, OWN_CAST, 3000}, {2, 2, OWN_CAST, 3000}, {3, 2, OWN_CAST, 3000}, {4, 2, OWN_CAST, 3000},
      // Every enemy slot filled and coming at the heroes together.
      {1, 2, CROWD_AHEAD, 250}, {4, 1, CROWD_AHEAD, 250},
      // The benchmarks' stage with their full rosters, spread and crowded.
      {4, 1, BENCH_ALONG_STAGE, 600}, {4, 1, BENCH_AROUND_HERO, 600}, {4, 2, BENCH_AROUND_HERO, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage) + ", " + std::to_string(c.players) + " players, crowd " +
                 std::to_string(c.crowd));
    std::vector<Controls> recorded;
    static Play withGrid, plain;
    withGrid.answers.clear();
    plain.answers.clear();
    PlayStage(c.stage, c.players, c.crowd, true, c.frames, &recorded, &withGrid);
    PlayStage(c.stage, c.players, c.crowd, false, c.frames, &recorded, &plain);
    ASSERT_GT(recorded.size(), 100u);
    ASSERT_EQ(withGrid.answers.size(), plain.answers.size());
    uint64_t answers = 0;
    for (size_t frame = 0; frame < plain.answers.size(); ++frame) {
      answers += plain.answers[frame].count;
      ASSERT_EQ(withGrid.answers[frame].count, plain.answers[frame].count) << "frame " << frame;
      ASSERT_EQ(withGrid.answers[frame].hash, plain.answers[frame].hash) << "frame " << frame;
      ASSERT_EQ(withGrid.answers[frame].record, plain.answers[frame].record) << "frame " << frame;
    }
    EXPECT_GT(answers, 10 * recorded.size());
    EXPECT_EQ(std::memcmp(withGrid.roster, plain.roster, sizeof plain.roster), 0);
    EXPECT_EQ(withGrid.cameraX, plain.cameraX);
  }
}

}  // namespace
