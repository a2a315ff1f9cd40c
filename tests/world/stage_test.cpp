// Reading stage maps and area files as text: what loads, what it builds, and
// every file the loader refuses.
#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "actors/combat.h"
#include "app/controls.h"
#include "settings/settings.h"
#include "sim/game_record.h"
#include "world/terrain_query.h"
#include "world_fixture.h"

namespace {

using StageLoad = WorldFolder;

constexpr char FLAT_1X1[] = "heights 0\n";
constexpr char QUAD_2X2[] = "width 2 length 2 heights 0 0.5 1 1.5\n";

// A file cut off after one size has no grid, like any file that ends between
// entries; every query then reads the outside height.
TEST_F(StageLoad, OneSizeAndTheEndOfTheFileLoadsWithoutAGrid) {
  ASSERT_TRUE(LoadStageLayout(WriteMap("width 2"), &stage));
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->cells, nullptr);
  EXPECT_EQ(stage->width, 2);
  EXPECT_FLOAT_EQ(GroundHeight(stage, 0.5f, 0.5f), OUTSIDE_HEIGHT);
  EXPECT_FLOAT_EQ(actors[0].z, OUTSIDE_HEIGHT);
}

TEST_F(StageLoad, NothingAfterTheHeaderLoadsWithHeroesAtTheirDefaults) {
  actors[0].x = actors[1].x = 7.0f;
  ASSERT_TRUE(LoadStageLayout(WriteMap(""), &stage));
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->cells, nullptr);
  EXPECT_EQ(stage->width, -1);
  EXPECT_EQ(stage->length, -1);
  EXPECT_FLOAT_EQ(actors[0].x, 0.5f);
  EXPECT_FLOAT_EQ(actors[0].y, 0.5f);
  EXPECT_FLOAT_EQ(actors[1].x, 0.5f);
  EXPECT_FLOAT_EQ(actors[1].y, 1.5f);
  EXPECT_FLOAT_EQ(actors[1].stateTime, 0.48f);
  EXPECT_EQ(actors[1].facing, 2);
  EXPECT_FLOAT_EQ(actors[0].z, OUTSIDE_HEIGHT);
  EXPECT_FLOAT_EQ(actors[1].z, OUTSIDE_HEIGHT);
  for (int slot = FIRST_ENEMY_SLOT; slot < ACTOR_COUNT; ++slot) EXPECT_FALSE(actors[slot].active);
}

TEST_F(StageLoad, IntegersAreReadWithBaseDetection) {
  struct Case {
    const char* token;
    int width;
  };
  const Case cases[] = {{"010", 8}, {"0x10", 16}, {"12", 12}, {"word", 0}, {"+3", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    ASSERT_TRUE(LoadStageLayout(WriteMap(std::string("length 0 width ") + c.token + " fields"), &stage));
    EXPECT_EQ(stage->width, c.width);
    FreeStage(&stage);
  }
}

TEST_F(StageLoad, HeroStartsAndEntriesCutOffByTheEnd) {
  ASSERT_TRUE(LoadStageLayout(WriteMap("player1_posx 3 player1_posy 0x2 player2_posx 7 player2_posy"), &stage));
  EXPECT_FLOAT_EQ(actors[0].x, 3.5f);
  EXPECT_FLOAT_EQ(actors[0].y, 2.5f);
  EXPECT_FLOAT_EQ(actors[1].x, 7.5f);
  EXPECT_FLOAT_EQ(actors[1].y, 1.5f);   // its value never came
}

TEST_F(StageLoad, CellsTakeTheirLetterAndBaseDigit) {
  WriteArea("one", FLAT_1X1);
  // '.' names nothing, 'q' is never defined, 'z' is defined twice (the later wins).
  ASSERT_TRUE(LoadStageLayout(WriteMap("field . <NOTHING> field zebra missing field z one\n"
                                       "width 2 length 3 fields\n"
                                       ".3 q3 z7\n"
                                       "z1x .: q\n"),
                              &stage));
  ASSERT_NE(stage->cells, nullptr);
  struct Expect {
    int index;
    float height;
    bool hasArea;
  };
  // ':' is the code after '9': the base is whatever the byte makes; a lone
  // letter reads its terminating zero, '\0' - '0' = -48.
  const Expect expected[] = {{0, 3, false}, {1, 3, false}, {2, 7, true},
                             {3, 1, true},  {4, 10, false}, {5, -48, false}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.index);
    EXPECT_FLOAT_EQ(stage->cells[e.index].height, e.height);
    EXPECT_EQ(stage->cells[e.index].area != nullptr, e.hasArea);
  }
  FreeStage(&stage);
  // A byte above 127 counts by its value: 200 - 48.
  ASSERT_TRUE(LoadStageLayout(WriteMap("width 1 length 1 fields .\xC8"), &stage));
  EXPECT_FLOAT_EQ(stage->cells[0].height, 152.0f);
}

TEST_F(StageLoad, CellsOfOneLetterShareOneArea) {
  WriteArea("one", FLAT_1X1);
  ASSERT_TRUE(LoadStageLayout(WriteMap("field . <NOTHING> field z one width 2 length 3 fields .3 q3 z7 z1x .: q"),
                              &stage));
  // One area per letter, shared by every cell of that letter.
  EXPECT_EQ(stage->cells[2].area, stage->cells[3].area);
  EXPECT_EQ(areas[0], stage->cells[2].area);
  EXPECT_EQ(areas[1], nullptr);
}

TEST_F(StageLoad, AreaHeightsAreAddedToTheAnchorsBase) {
  WriteArea("quad", QUAD_2X2);
  ASSERT_TRUE(LoadStageLayout(WriteMap("field a quad width 3 length 3 fields\n"
                                       ".0 .0 .0\n"
                                       ".0 a2 .9\n"
                                       ".0 .4 .4\n"),
                              &stage));
  const float expected[9] = {0, 0, 0, 0, 2, 2.5f, 0, 3, 3.5f};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(stage->cells[i].height, expected[i]) << "cell " << i;
  EXPECT_NE(stage->cells[4].area, nullptr);
  EXPECT_EQ(stage->cells[5].area, nullptr);   // covered, not anchored
}

TEST_F(StageLoad, LaterAnchorsWinAndTakeTheHeightBeneathAsBase) {
  WriteArea("quad", QUAD_2X2);
  WriteArea("one", "heights 0.25\n");
  ASSERT_TRUE(LoadStageLayout(WriteMap("field a quad field b one width 2 length 2 fields\n"
                                       "a1 .0\n"
                                       ".0 b9\n"),
                              &stage));
  // b sits on a's (1,1), written as 1 + 1.5 before b is visited.
  EXPECT_FLOAT_EQ(stage->cells[3].height, 2.5f + 0.25f);
  EXPECT_FLOAT_EQ(stage->cells[1].height, 1.5f);
}

TEST_F(StageLoad, AnAreaWithoutSizeCoversOneCell) {
  WriteArea("one", "model 0 piece piece.bmp heights 2.5\n");
  ASSERT_TRUE(LoadStageLayout(WriteMap("field a one width 1 length 2 fields a1 .1"), &stage));
  EXPECT_FLOAT_EQ(stage->cells[0].height, 3.5f);
  EXPECT_FLOAT_EQ(stage->cells[1].height, 1.0f);
  EXPECT_EQ(areas[0]->width, 1);
  EXPECT_EQ(areas[0]->length, 1);
}

TEST_F(StageLoad, FieldNamesUpToThirtyOneCharacters) {
  const std::string name31(31, 'n');
  WriteArea(name31, FLAT_1X1);
  EXPECT_TRUE(LoadStageLayout(WriteMap("field a " + name31 + " width 1 length 1 fields a0"), &stage));
  FreeStage(&stage);
  const std::string name32(32, 'n');
  WriteArea(name32, FLAT_1X1);
  EXPECT_FALSE(LoadStageLayout(WriteMap("field a " + name32 + " width 1 length 1 fields a0"), &stage));
}

TEST_F(StageLoad, EnemiesAreScaledByDifficultyAndPlayers) {
  struct Case {
    int difficulty, players, life, damage, wantLife, wantDamage;
  };
  const Case cases[] = {
      {0, 1, 20, 10, 16, 8},  {1, 1, 20, 10, 20, 10}, {2, 1, 20, 10, 24, 12}, {0, 2, 20, 10, 19, 9},
      {1, 2, 20, 10, 24, 12}, {2, 2, 20, 10, 28, 14}, {0, 1, 1, 1, 0, 0},     {2, 2, 5, 5, 7, 7},
      {2, 2, 100, -7, 144, -9},
  };
  const int savedDifficulty = difficulty;
  const int savedPlayers = game.flow.players;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " players " << c.players << " life "
                                    << c.life);
    difficulty = c.difficulty;
    game.flow.players = c.players;
    ASSERT_TRUE(LoadStageLayout(WriteMap("enemy raider1 0 3 4 " + std::to_string(c.life) + " " +
                                         std::to_string(c.damage)),
                                &stage));
    const Actor& enemy = actors[FIRST_ENEMY_SLOT];
    EXPECT_TRUE(enemy.active);
    EXPECT_EQ(enemy.kind, KIND_RAIDER1);
    EXPECT_FLOAT_EQ(enemy.x, 3.5f);
    EXPECT_FLOAT_EQ(enemy.y, 4.5f);
    EXPECT_EQ(enemy.life, c.wantLife);
    EXPECT_EQ(enemy.damage, c.wantDamage);
    FreeStage(&stage);
  }
  difficulty = savedDifficulty;
  game.flow.players = savedPlayers;
}

TEST_F(StageLoad, AnUnknownEnemyKindEndsTheMap) {
  ASSERT_TRUE(LoadStageLayout(WriteMap("enemy knight 1 1 1 50 5\n"
                                       "enemy raider2 0 2 2 50 5\n"
                                       "enemy Knight 0 3 3 50 5\n"
                                       "enemy raider1 0 4 4 50 5\n"
                                       "player1_posx 9\n"),
                              &stage));
  EXPECT_TRUE(actors[2].active);
  EXPECT_EQ(actors[2].kind, KIND_KNIGHT);
  EXPECT_TRUE(actors[3].active);
  EXPECT_EQ(actors[3].kind, KIND_RAIDER2);
  EXPECT_FALSE(actors[4].active);
  EXPECT_FALSE(actors[5].active);
  EXPECT_FLOAT_EQ(actors[0].x, 0.5f);
}

TEST_F(StageLoad, LoadingClearsEnemiesOfTheStageBefore) {
  ASSERT_TRUE(LoadStageLayout(WriteMap("enemy raider1 0 1 1 5 5 enemy raider1 0 1 1 5 5"), &stage));
  EXPECT_TRUE(actors[3].active);
  ASSERT_TRUE(LoadStageLayout(WriteMap("enemy raider1 0 1 1 5 5"), &stage));
  EXPECT_TRUE(actors[2].active);
  EXPECT_FALSE(actors[3].active);
}

// A map is read before the step that starts its stage, and only that step
// puts its actors into the record, scaled by the game as it then stands.
TEST_F(StageLoad, ReadingAMapLeavesTheRosterAndPlacingPutsItsActorsIn) {
  const int savedDifficulty = difficulty;
  const int savedPlayers = game.flow.players;
  ASSERT_TRUE(LoadStageLayout(WriteMap("enemy raider1 0 1 1 5 5 enemy raider1 0 1 1 5 5 enemy raider1 0 1 1 5 5"),
                              &stage));
  difficulty = 1;
  game.flow.players = 1;
  const GameRecord before = game;
  ASSERT_TRUE(ReadStageMap(WriteMap("width 1 length 8 fields .2 .2 .2 .2 .2 .2 .2 .2\n"
                                    "player1_posx 4 player2_posy 0\n"
                                    "enemy raider1 0 3 0 20 10\n"),
                           &stage, false));
  EXPECT_TRUE(SameGameRecord(game, before)) << "reading wrote the record";
  difficulty = 2;
  game.flow.players = 2;
  PlaceStageActors(*stage);
  EXPECT_FLOAT_EQ(actors[0].x, 4.5f);
  EXPECT_FLOAT_EQ(actors[0].y, 0.5f);
  EXPECT_FLOAT_EQ(actors[0].z, 2.0f);
  EXPECT_FLOAT_EQ(actors[1].x, 0.5f);
  EXPECT_FLOAT_EQ(actors[1].y, 0.5f);
  EXPECT_TRUE(actors[FIRST_ENEMY_SLOT].active);
  EXPECT_FLOAT_EQ(actors[FIRST_ENEMY_SLOT].x, 3.5f);
  EXPECT_EQ(actors[FIRST_ENEMY_SLOT].life, 28) << "scaled as the game stands when placed";
  EXPECT_FALSE(actors[FIRST_ENEMY_SLOT + 1].active) << "the stage before's enemies stay";
  EXPECT_FALSE(actors[FIRST_ENEMY_SLOT + 2].active);
  FreeStage(&stage);
  difficulty = savedDifficulty;
  game.flow.players = savedPlayers;
}

TEST_F(StageLoad, StartHeightsComeFromTheFootprint) {
  ASSERT_TRUE(LoadStageLayout(WriteMap("width 3 length 4 fields\n"
                                       ".1 .1 .1 .1\n"
                                       ".1 .2 .6 .1\n"
                                       ".1 .1 .1 .1\n"
                                       "player1_posx 1 player1_posy 1\n"
                                       "enemy raider1 0 2 1 10 10\n"    // footprint 2.2..2.8: cell (1,2) only
                                       "enemy knight 5 0 2 10 10\n"       // big: 0.08..0.92, row 2 only
                                       "enemy knight 5 3 3 10 10\n"       // a row below the map
                                       "enemy raider2 0 -1 0 10 10\n"),   // a column left of it
                              &stage));
  EXPECT_FLOAT_EQ(actors[0].z, 2.0f);
  EXPECT_FLOAT_EQ(actors[2].z, 6.0f);
  EXPECT_FLOAT_EQ(actors[3].z, 1.0f);
  EXPECT_FLOAT_EQ(actors[4].z, OUTSIDE_HEIGHT);
  EXPECT_FLOAT_EQ(actors[5].z, OUTSIDE_HEIGHT);
}

TEST_F(StageLoad, RepeatedAreaEntriesReplaceWhatCameBefore) {
  WriteArea("twice", "model 0 first first.bmp model 0 grass second second.bmp\n"
                     "heights 1 heights 2\n");
  ASSERT_TRUE(LoadStageLayout(WriteMap("field a twice width 1 length 1 fields a0"), &stage));
  EXPECT_FLOAT_EQ(stage->cells[0].height, 2.0f);
  EXPECT_EQ(areas[0]->pieceKinds[0], PIECE_GRASS);
}

TEST_F(StageLoad, TokensUpToTheBufferSize) {
  const std::string fits(1023, 'k');
  const std::string tooLong(1024, 'k');
  EXPECT_TRUE(LoadStageLayout(WriteMap(fits + " player1_posx 4"), &stage));
  EXPECT_FLOAT_EQ(actors[0].x, 4.5f);
  FreeStage(&stage);
  EXPECT_FALSE(LoadStageLayout(WriteMap(tooLong + " player1_posx 4"), &stage));
}

// Every map here must fail to load, and FreeStage must then release all of it.
TEST_F(StageLoad, RefusedMaps) {
  WriteArea("one", FLAT_1X1);
  WriteArea("quad", QUAD_2X2);
  struct Case {
    const char* why;
    std::string text;   // written as is, scrambled after the first two tokens
  };
  std::string manyAreas;
  for (int letter = 'A'; letter < 'A' + 129; ++letter)
    manyAreas += "field " + std::string(1, static_cast<char>(letter)) + " one ";
  std::string manyEnemies;
  for (int i = 0; i < 199; ++i) manyEnemies += "enemy raider1 0 1 1 10 10\n";
  const std::string header = "Korvath Map version 1.0 ";
  const Case cases[] = {
      {"empty file", ""},
      {"wrong first word", "Korvat Map version 1.0"},
      {"wrong case", "korvath Map version 1.0"},
      {"wrong kind", "Korvath Area version 1.0"},
      {"no version number", "Korvath Map version"},
      {"wrong version", "Korvath Map version 1.1"},
      {"fields before length", header + "width 1 fields .0"},
      {"fields before both", header + "fields .0"},
      {"fields twice", header + "width 1 length 1 fields .0 fields .0"},
      {"file ends in the grid", header + "width 2 length 2 fields .0 .0 .0"},
      {"size but no grid", header + "width 2 length 2"},
      {"negative width", header + "width -2 length 2 fields"},
      {"negative length", header + "width 2 length -5 fields"},
      {"width after the grid", header + "width 1 length 1 fields .0 width 5"},
      {"length after the grid", header + "width 1 length 1 fields .0 length 1"},
      {"area past the last column", header + "field a quad width 2 length 2 fields .0 a0 .0 .0"},
      {"area past the last row", header + "field a quad width 2 length 2 fields .0 .0 a0 .0"},
      {"too many areas", header + manyAreas + "width 0 length 0 fields"},
      {"too many enemies", header + manyEnemies},
      {"grid product overflows", header + "width 0x7fffffff length 0x7fffffff fields"},
      {"absurd grid", header + "width 4097 length 4097 fields"},
      {"field name too long", header + "field a " + std::string(32, 'x')},
      {"missing area file", header + "field a nowhere width 1 length 1 fields a0"},
      {"area name leaves the folder", header + "field a ../terrain/one width 1 length 1 fields a0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteScrambled("map.dnmx", c.text);
    EXPECT_FALSE(LoadStageLayout("map.dnmx", &stage));
    EXPECT_NE(stage, nullptr);   // made first, so that the caller can free it
    FreeStage(&stage);
    EXPECT_EQ(stage, nullptr);
    for (Area* area : areas) ASSERT_EQ(area, nullptr);
  }
  EXPECT_FALSE(LoadStageLayout("no-such-map.dnmx", &stage));
}

// A map that cannot be read at all says why, for the error box.
TEST_F(StageLoad, AnUnreadableMapSaysWhy) {
  struct Case {
    const char* name;
    const char* target;   // what the map is a link to; null: no file
    const char* says;
  } cases[] = {
      {"link to a device", "/dev/zero", "a device, not a regular file"},
      {"link to a folder", "/", "a folder, not a file"},
      {"missing", nullptr, "no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("linked.dnmx");
    if (c.target) std::filesystem::create_symlink(c.target, "linked.dnmx");
    EXPECT_FALSE(LoadStageLayout("linked.dnmx", &stage));
    EXPECT_EQ(stageLoadProblem, c.says);
    FreeStage(&stage);
  }
  std::filesystem::remove("linked.dnmx");
}

// Every area here must make the stage that names it fail.
TEST_F(StageLoad, RefusedAreas) {
  struct Case {
    const char* why;
    std::string file;   // the whole file, header included
  };
  const std::string header = "Korvath Area version 1.0 ";
  const Case cases[] = {
      {"empty file", ""},
      {"map header", "Korvath Map version 1.0 heights 0"},
      {"wrong version", "Korvath Area version 2.0 heights 0"},
      {"no heights", header + "width 1 length 1"},
      {"slot above 5", header + "model 6 a a.bmp heights 0"},
      {"negative slot", header + "model -1 a a.bmp heights 0"},
      {"model entry cut off", header + "heights 0 model 1 grass a"},
      {"kind word with no names", header + "heights 0 model 1 transparent"},
      {"width after heights", header + "heights 0 width 1"},
      {"length after heights", header + "heights 0 length 2"},
      {"heights cut off", header + "width 2 length 2 heights 0 0 0"},
      {"width cut off", header + "width"},
      {"zero width", header + "width 0 heights"},
      {"negative length", header + "length -3 heights 0"},
      {"absurd size", header + "width 70000 length 70000 heights 0"},
      {"model outside the folder", header + "model 0 ../../evil a.bmp heights 0"},
      {"texture outside the folder", header + "model 0 a /etc/passwd heights 0"},
      {"over-long token", header + std::string(1024, 'h') + " heights 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteScrambled("models/terrain/bad.dnmx", c.file);
    EXPECT_FALSE(LoadStageLayout(WriteMap("field a bad width 1 length 1 fields a0"), &stage));
    FreeStage(&stage);
    for (Area* area : areas) ASSERT_EQ(area, nullptr);
  }
}

// The area reader on its own, for what the stage cannot show: slots, kinds, names.
TEST_F(StageLoad, AreaPieceEntries) {
  WriteScrambled("area.dnmx", "Korvath Area\nversion 1.0\n"
                              "model 0 ground ground.bmp\n"
                              "model 2 grass tufts tufts.bmp\n"
                              "model 3 transparent water water.bmp\n"
                              "model 5 Grass blades.bmp\n"
                              "width 1 length 2 heights 0.5 -1e-1\n");
  FILE* file = std::fopen("area.dnmx", "rb");
  ASSERT_NE(file, nullptr);
  Area* area = NewArea();
  AreaPieceNames pieces[AREA_PIECES];
  EXPECT_TRUE(ReadAreaText(file, area, pieces));
  std::fclose(file);
  struct Expect {
    int slot;
    bool used;
    int kind;
    const char* model;
    const char* texture;
  };
  const Expect expected[] = {
      {0, true, PIECE_SOLID, "ground", "ground.bmp"}, {1, false, PIECE_SOLID, "", ""},
      {2, true, PIECE_GRASS, "tufts", "tufts.bmp"},   {3, true, PIECE_TRANSPARENT, "water", "water.bmp"},
      {4, false, PIECE_SOLID, "", ""},                {5, true, PIECE_SOLID, "Grass", "blades.bmp"},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.slot);
    EXPECT_EQ(pieces[e.slot].used, e.used);
    EXPECT_EQ(area->pieceKinds[e.slot], e.kind);
    EXPECT_EQ(pieces[e.slot].model, e.model);
    EXPECT_EQ(pieces[e.slot].texture, e.texture);
    EXPECT_EQ(area->pieceModels[e.slot], nullptr);   // nothing is loaded by the text reader
  }
  EXPECT_EQ(area->width, 1);
  EXPECT_EQ(area->length, 2);
  ASSERT_NE(area->heights, nullptr);
  EXPECT_FLOAT_EQ(area->heights[0], 0.5f);
  EXPECT_FLOAT_EQ(area->heights[1], -0.1f);
  FreeArea(area);
}

}  // namespace

namespace {

using StageBounds = WorldFolder;

// Life and damage from a map are held to plus or minus a million before the
// scaling, so that the fight's arithmetic (a strike of damage * 214 / 100, a
// blow of up to 1.2 times that, lives and scores summed blow by blow) holds
// in int32. Under the sanitizer build any overflow here aborts the test.
TEST_F(StageBounds, HugeLifeAndDamageAreBoundedAndTheFightHolds) {
  struct Case {
    const char* value;      // life and damage as the map writes them
    int32_t bounded;        // each after the bound and the scaling (hard, two players)
  };
  const Case cases[] = {
      {"99999999999", 1440000},
      {"2147483647", 1440000},
      {"-99999999999", -1440000},
      {"1000000", 1440000},
      {"999999", 1439997},
  };
  const int savedDifficulty = difficulty;
  const int savedPlayers = game.flow.players;
  difficulty = 2;
  game.flow.players = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_TRUE(LoadStageLayout(WriteMap(std::string("enemy knight 0 3 1 ") + c.value + " " + c.value), &stage));
    Actor& enemy = actors[FIRST_ENEMY_SLOT];
    Actor& hero = actors[0];
    EXPECT_EQ(enemy.life, c.bounded);
    EXPECT_EQ(enemy.damage, c.bounded);
    // The strongest strikes of the behaviour code, then a thousand blows each way.
    const int32_t strikes[] = {enemy.damage * 214 / 100, enemy.damage * 143 / 100};
    hero.kind = KIND_HERO;
    hero.life = 100;
    for (int round = 0; round < 1000; ++round) {
      for (int32_t strike : strikes) {
        hero.state = enemy.state = STATE_STAND;
        hero.invulnerable = enemy.invulnerable = false;
        HitActor(&hero, &enemy, strike);
        hero.state = enemy.state = STATE_STAND;
        HitActor(&enemy, &hero, strike);
      }
    }
    // Two thousand blows of a million and more each: the sums saturate.
    const int32_t end = c.bounded > 0 ? INT32_MAX : INT32_MIN;
    EXPECT_EQ(enemy.score, end);
    EXPECT_EQ(hero.score, end);
    EXPECT_EQ(hero.life, c.bounded > 0 ? INT32_MIN : INT32_MAX);
    FreeStage(&stage);
  }
  difficulty = savedDifficulty;
  game.flow.players = savedPlayers;
}

}  // namespace

namespace {

using StageCompose = WorldFolder;

// A legal map that anchors a 256 x 256 area at every cell where it fits made
// the loader write every area whole from every anchor: minutes of work for a
// large grid. Beyond a bound on the cell heights written altogether the map
// is refused at once, with the reason; a map inside it still loads.
TEST_F(StageCompose, OverlappingAreasBeyondTheBoundAreRefusedAtOnce) {
  std::string heights = "width 256 length 256 heights";
  for (int i = 0; i < 256 * 256; ++i) heights += " 0.5";
  WriteArea("big", heights + "\n");
  struct Case {
    int size;       // the grid is size x size
    bool loads;
  };
  // 45 x 45 anchors write 132 million heights, beyond the bound; 8 x 8 write 4 million.
  const Case cases[] = {{300, false}, {263, true}, {1024, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string map = "field a big field b <NOTHING>\nwidth " + std::to_string(c.size) + " length " +
                      std::to_string(c.size) + " fields\n";
    for (int r = 0; r < c.size; ++r) {
      for (int col = 0; col < c.size; ++col) map += (r <= c.size - 256 && col <= c.size - 256) ? "a0 " : "b0 ";
      map += "\n";
    }
    EXPECT_EQ(LoadStageLayout(WriteMap(map), &stage), c.loads);
    if (c.loads) {
      EXPECT_TRUE(stageLoadProblem.empty()) << stageLoadProblem;
      // The far corner is the last anchor's (7, 7): its base is the 14 areas stacked before it along the row and column.
      EXPECT_FLOAT_EQ(stage->cells[static_cast<int64_t>(c.size) * c.size - 1].height, 0.5f * 15);
    } else {
      EXPECT_NE(stageLoadProblem.find("overlap too much"), std::string::npos) << stageLoadProblem;
    }
    FreeStage(&stage);
  }
}

}  // namespace
