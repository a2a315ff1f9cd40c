// The four generated stages as the game's loaders read them: areas inside the
// map, ground levels the movement rules can walk and jump, enemies where
// heroes can reach them, and difficulty that rises from stage to stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "actors/actor.h"
#include "app/shared_assets.h"
#include "stage_folder.h"
#include "world/area.h"
#include "world/stage.h"
#include "world/terrain_query.h"

namespace {

constexpr float GROUND = 5.0f;          // walkable ground of the band
constexpr float SPLASH = 4.6f;          // at or below: water
constexpr float WALKING_JUMP = 1.9f;    // rise a standing jump clears
constexpr int BACK_ROW = 5;             // last row of the wall that closes the band at the back

const unsigned int* SharedTexture(const char* file) {
  for (int i = 0; i < SHARED_TEXTURE_COUNT - 1; ++i)
    if (std::strcmp(SHARED_TEXTURE_FILES[i], file) == 0) return &textureIds[i];
  return nullptr;
}

bool IsBigKnight(const Actor& a) {
  return a.kind == KIND_KNIGHT && a.textures[SKIN_BODY] == SharedTexture("textures/actors/knight/body2.bmp");
}

class StageLayout : public StageFolder {
 protected:
  void SetUp() override {
    StageFolder::SetUp();
    if (HasFatalFailure()) return;
    for (Actor& actor : actors) actor = Actor{};
    InitHeroes();
  }
  void Load(int number) {
    ASSERT_TRUE(LoadStageLayout(MapPath(number).c_str(), &stage)) << MapPath(number);
    ASSERT_NE(stage->cells, nullptr);
  }
  float Height(int row, int column) const { return stage->cells[row * stage->length + column].height; }
};

TEST_F(StageLayout, EveryAreaFitsTheMapFromItsAnchor) {
  for (int number = 1; number <= 4; ++number) {
    SCOPED_TRACE(testing::Message() << "stage " << number);
    Load(number);
    int anchors = 0;
    for (int r = 0; r < stage->width; ++r)
      for (int c = 0; c < stage->length; ++c) {
        const Area* area = stage->cells[r * stage->length + c].area;
        if (area == nullptr) continue;
        ++anchors;
        EXPECT_LE(r + area->width, stage->width) << "area at row " << r << " column " << c;
        EXPECT_LE(c + area->length, stage->length) << "area at row " << r << " column " << c;
        // Areas stay a few cells large, so that none pops in at the edge of the drawn window.
        EXPECT_LE(area->width, 4) << "area at row " << r << " column " << c;
        EXPECT_LE(area->length, 4) << "area at row " << r << " column " << c;
      }
    EXPECT_GT(anchors, stage->length) << "the band is covered with pieces";
    FreeStage(&stage);
  }
}

TEST_F(StageLayout, GroundIsWalkableWaterIsShallowAndTheBackIsClosed) {
  for (int number = 1; number <= 4; ++number) {
    SCOPED_TRACE(testing::Message() << "stage " << number);
    Load(number);
    int water = 0, ground = 0, band = 0;
    for (int r = BACK_ROW + 1; r < stage->width; ++r)
      for (int c = 0; c < stage->length; ++c) {
        const float h = Height(r, c);
        ++band;
        if (h <= SPLASH) {
          ++water;
          // Shallow enough to wade out of with a jump.
          EXPECT_GE(h, GROUND - 1.0f) << "row " << r << " column " << c;
        } else if (std::fabs(h - GROUND) < 0.01f) {
          ++ground;
        } else {
          // Anything else is a clear rise, never a lip that looks walkable but is refused.
          EXPECT_GE(h, GROUND + 0.99f) << "row " << r << " column " << c;
        }
      }
    if (number == 1)
      EXPECT_EQ(water, 0) << "stage 1 never splashes";
    else
      EXPECT_GT(water, 16) << "water on the later stages";
    EXPECT_GT(ground, band * 6 / 10) << "most of the band is open ground";
    // No jump gets over the back of the band.
    for (int c = 0; c < stage->length; ++c) EXPECT_GE(Height(BACK_ROW, c), GROUND + 3.01f) << "column " << c;
    FreeStage(&stage);
  }
}

// The camera looks at height 5 from 10 above and 10 in front of a point that
// follows the heroes across the band, but never nearer the front than row
// width - 6. The rows in front of that are seen over: a piece there must let
// a hero standing right behind it (his centre 0.3 short of the next row) show
// from the chest up, whether alone or with his partner two rows nearer.
TEST_F(StageLayout, PiecesInTheFrontRowsHideNoHeroBehindThem) {
  constexpr float EYE_ABOVE = 10.0f, EYE_IN_FRONT = 10.0f, LOOK_HEIGHT = 5.0f;
  constexpr float CHEST = 1.0f;            // above the feet; the hero is 1.75 tall
  constexpr float HERO_RADIUS = 0.3f;
  constexpr float HIGHEST_STAND = GROUND + 3.0f;   // what a running jump reaches
  for (int number = 1; number <= 4; ++number) {
    SCOPED_TRACE(testing::Message() << "stage " << number);
    Load(number);
    const int frontRows = stage->width - 6;   // rows beyond the camera's nearest look-at row
    for (int heroRow = 0; heroRow < stage->width - 1; ++heroRow)
      for (int c = 0; c < stage->length; ++c) {
        const float feet = Height(heroRow, c);
        if (feet > HIGHEST_STAND) continue;
        const float y = heroRow + 1.0f - HERO_RADIUS, z = feet + CHEST;
        for (float partner : {0.0f, 2.0f}) {
          const float lookY = std::fmin(std::fmax(y + partner, 12.0f), stage->width - 6.0f);
          const float eyeY = lookY + EYE_IN_FRONT, eyeZ = LOOK_HEIGHT + EYE_ABOVE;
          for (int r = std::max(heroRow + 1, frontRows); r < stage->width; ++r) {
            // The sight line is lowest over a cell at its far edge, row r itself.
            const float sight = z + (eyeZ - z) * (r - y) / (eyeY - y);
            EXPECT_LE(Height(r, c), sight) << "row " << r << " column " << c << " hides a hero in row " << heroRow
                                           << (partner > 0.0f ? " (with his partner in front)" : "");
          }
        }
      }
    FreeStage(&stage);
  }
}

TEST_F(StageLayout, EnemiesWaitOnDryGroundAndTheLastStandIsKnights) {
  for (int number = 1; number <= 4; ++number) {
    SCOPED_TRACE(testing::Message() << "stage " << number);
    Load(number);
    for (int slot = 0; slot < 2; ++slot) EXPECT_NEAR(actors[slot].z, GROUND, 0.01f) << "hero " << slot + 1;
    int lastKnights = 0, lastBigKnights = 0;
    for (int slot = FIRST_ENEMY_SLOT; slot < ACTOR_COUNT; ++slot) {
      const Actor& e = actors[slot];
      if (!e.active) continue;
      EXPECT_NEAR(e.z, GROUND, 0.01f) << "enemy in slot " << slot << " at " << e.x << ", " << e.y;
      EXPECT_GT(e.y, BACK_ROW + 1.0f);
      EXPECT_LT(e.y, stage->width - 1.0f);
      // Knights never jump: none waits where the ground around it is out of a jump's reach.
      if (e.kind == KIND_KNIGHT) {
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            EXPECT_LT(GroundHeight(stage, e.x + dx, e.y + dy), GROUND + WALKING_JUMP)
                << "knight at " << e.x << ", " << e.y;
        if (e.x >= stage->length - 16) {
          ++lastKnights;
          lastBigKnights += IsBigKnight(e) ? 1 : 0;
        }
      }
    }
    if (number == 4) {
      EXPECT_GE(lastKnights, 4) << "the last stand is a knight group";
      EXPECT_GE(lastBigKnights, 2) << "with big knights among them";
    }
    FreeStage(&stage);
  }
}

// An enemy sets off when a hero comes within 10 units of it along x, so
// enemies that wait close together along x arrive together and the fight
// becomes one clump nobody can read.
TEST_F(StageLayout, EnemiesWaitApartSoTheyComeAFewAtATime) {
  constexpr float SPOT_APART = 2.0f;    // no two wait nearer than this
  constexpr float STRETCH = 3.0f;       // along x, at most two start within this
  for (int number = 1; number <= 4; ++number) {
    SCOPED_TRACE(testing::Message() << "stage " << number);
    Load(number);
    for (int a = FIRST_ENEMY_SLOT; a < ACTOR_COUNT; ++a) {
      if (!actors[a].active) continue;
      int inStretch = 0;
      for (int b = FIRST_ENEMY_SLOT; b < ACTOR_COUNT; ++b) {
        if (!actors[b].active) continue;
        const float dx = actors[b].x - actors[a].x, dy = actors[b].y - actors[a].y;
        if (dx >= 0.0f && dx < STRETCH) ++inStretch;
        if (b > a) {
          EXPECT_GE(std::hypot(dx, dy), SPOT_APART) << "slots " << a << " and " << b;
        }
      }
      EXPECT_LE(inStretch, 2) << "from slot " << a << " at x " << actors[a].x;
    }
    FreeStage(&stage);
  }
}

TEST_F(StageLayout, EachStageIsHarderThanTheOneBefore) {
  long previousThreat = 0;
  int previousCount = 0;
  for (int number = 1; number <= 4; ++number) {
    SCOPED_TRACE(testing::Message() << "stage " << number);
    Load(number);
    long threat = 0;
    int count = 0;
    for (int slot = FIRST_ENEMY_SLOT; slot < ACTOR_COUNT; ++slot) {
      if (!actors[slot].active) continue;
      threat += static_cast<long>(actors[slot].life) * actors[slot].damage;
      ++count;
    }
    EXPECT_GT(threat, previousThreat) << "total life x damage of the enemies";
    EXPECT_GE(count, previousCount);
    previousThreat = threat;
    previousCount = count;
    FreeStage(&stage);
  }
}

}  // namespace
