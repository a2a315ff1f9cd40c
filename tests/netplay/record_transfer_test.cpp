// The game record a partner joining again receives: it must come back whole
// (the looks, and what an empty slot still holds), and anything damaged,
// another build's or not matching its hash must be refused before use.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "app/shared_assets.h"
#include "netplay/record_transfer.h"
#include "sim/game_record.h"

namespace {

GameRecord sent;
GameRecord got;

// Two heroes, the second one out of the game with his score kept, and an
// enemy with another look than the heroes'.
void MakeRecord() {
  for (Actor& actor : actors) actor = Actor{};
  InitHeroes();
  actors[0].active = true;
  actors[0].x = 12.5f;
  actors[1].active = false;
  actors[1].score = 321;
  actors[FIRST_ENEMY_SLOT] = actors[0];
  actors[FIRST_ENEMY_SLOT].models[0] = &actorModels[ACTOR_MODEL_COUNT - 1];
  actors[FIRST_ENEMY_SLOT].textures[0] = &textureIds[SHARED_TEXTURE_COUNT - 1];
  game.flow.players = 2;
  game.flow.gameState = 5;
  game.flow.stageNumber = 2;
  game.steps = 777;
  sent = game;
}

std::vector<uint8_t> Encoded() {
  std::vector<uint8_t> bytes;
  EncodeRecordForTransfer(sent, &bytes);
  return bytes;
}

TEST(RecordTransfer, ARecordComesBackWholeWithItsLooks) {
  MakeRecord();
  const std::vector<uint8_t> bytes = Encoded();
  ASSERT_EQ(bytes.size(), TransferredRecordSize());
  std::string why;
  ASSERT_TRUE(DecodeTransferredRecord(bytes.data(), bytes.size(), HashGameRecord(sent), &got, &why)) << why;
  EXPECT_TRUE(SameGameRecord(sent, got));
  EXPECT_EQ(got.actors[1].score, 321);   // not hashed, but the final line shows it
  for (int slot : {0, 1, FIRST_ENEMY_SLOT}) {
    for (int part = 0; part < ACTOR_PART_COUNT; ++part)
      EXPECT_EQ(got.actors[slot].models[part], sent.actors[slot].models[part]) << slot << " part " << part;
    for (int skin = 0; skin < ACTOR_SKIN_COUNT; ++skin)
      EXPECT_EQ(got.actors[slot].textures[skin], sent.actors[slot].textures[skin]) << slot << " skin " << skin;
  }
}

TEST(RecordTransfer, DamagedForeignOrMismatchedRecordsAreRefused) {
  MakeRecord();
  const uint32_t hash = HashGameRecord(sent);
  const size_t record = 4;   // the record's bytes start after its size
  const size_t enemy = record + offsetof(GameRecord, actors) + FIRST_ENEMY_SLOT * sizeof(Actor);
  struct Case {
    const char* what;
    size_t offset;    // the byte spoilt; SIZE_MAX spoils nothing
    uint8_t value;
    int cut;          // bytes cut off the end
    uint32_t hashXor;
  };
  const Case cases[] = {
      {"cut short", SIZE_MAX, 0, 1, 0},
      {"another build's record size", 0, 0x7f, 0, 0},
      {"a flag that is neither 0 nor 1", enemy + offsetof(Actor, active), 2, 0, 0},
      {"a flag of the flow", record + offsetof(GameRecord, flow) + offsetof(FlowRecord, paused), 9, 0, 0},
      {"a model past the table", enemy + offsetof(Actor, models), ACTOR_MODEL_COUNT + 1, 0, 0},
      {"a skin past the table", enemy + offsetof(Actor, textures), SHARED_TEXTURE_COUNT + 1, 0, 0},
      {"a stage past the last", record + offsetof(GameRecord, flow) + offsetof(FlowRecord, stageNumber), 5, 0, 0},
      {"one player", record + offsetof(GameRecord, flow) + offsetof(FlowRecord, players), 1, 0, 0},
      {"a life changed on the way", enemy + offsetof(Actor, life), 0x55, 0, 0},
      {"another hash", SIZE_MAX, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = Encoded();
    if (c.offset != SIZE_MAX) bytes[c.offset] = c.value;
    bytes.resize(bytes.size() - c.cut);
    std::string why;
    EXPECT_FALSE(DecodeTransferredRecord(bytes.data(), bytes.size(), hash ^ c.hashXor, &got, &why));
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
