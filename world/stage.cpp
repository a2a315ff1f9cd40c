#include "world/stage.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "platform/core/file_read.h"
#include "settings/token.h"
#include "world/terrain_query.h"

StageMap* stage = nullptr;
Area* areas[MAX_AREAS] = {};
std::string stageLoadProblem;

namespace {

constexpr int LETTER_COUNT = 256;

// One byte more than the format's 1024-byte buffer, so that a token that does
// not fit is seen and refused rather than cut and misread.
struct TokenReader {
  FILE* file;
  char token[WORLD_TOKEN_SIZE + 1];
  bool tooLong = false;

  bool Next(bool scrambled = true) {
    ReadToken(file, token, sizeof token, scrambled);
    if (std::strlen(token) >= WORLD_TOKEN_SIZE) {
      tooLong = true;
      return false;
    }
    return token[0] != '\0';
  }
  bool Is(const char* word) const { return std::strcmp(token, word) == 0; }
  // strtol with base 0, held to the range of the record fields.
  int32_t Integer() const {
    long value = std::strtol(token, nullptr, 0);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
  }
};

struct FileCloser {
  FILE* file;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

// Field letters live only while a map is read.
struct FieldTable {
  std::string names[LETTER_COUNT];   // empty = letter not defined
  Area* areas[LETTER_COUNT] = {};    // null for undefined letters and "<NOTHING>"
};

void PlaceHero(int slot, float x, float y, float stateTime) {
  Actor* hero = &actors[slot];
  hero->x = x;
  hero->y = y;
  hero->state = STATE_STAND;
  hero->facing = 2;
  hero->stateTime = stateTime;
}

bool LoadFieldAreas(FieldTable* fields, bool withPieces) {
  int areaCount = 0;
  for (int letter = 0; letter < LETTER_COUNT; ++letter) {
    const std::string& name = fields->names[letter];
    if (name.empty() || name == NO_AREA_NAME) continue;
    if (areaCount >= MAX_AREAS) return false;
    Area* area = NewArea();
    if (!area) return false;
    areas[areaCount++] = area;
    fields->areas[letter] = area;
    bool loaded = withPieces ? LoadArea(name.c_str(), area) : LoadAreaText(name.c_str(), area);
    if (!loaded) return false;
  }
  return true;
}

// Later anchors win where areas overlap, and an anchor under an earlier area
// takes the height written there as its base.
bool ComposeHeights(StageMap* map) {
  // An empty grid has nothing to compose; a huge width over zero columns
  // would otherwise be walked row by empty row.
  if (!map->cells || static_cast<int64_t>(map->width) * map->length == 0) return true;
  // Every anchor writes every cell of its area: a legal map of large areas
  // anchored close together would take minutes. The work is counted first
  // and a map beyond the bound refused at once.
  int64_t writes = 0;
  const int64_t count = static_cast<int64_t>(map->width) * map->length;
  for (int64_t i = 0; i < count; ++i) {
    const Area* area = map->cells[i].area;
    if (area) writes += static_cast<int64_t>(area->width) * area->length;
  }
  if (writes > STAGE_MAX_HEIGHT_WRITES) {
    stageLoadProblem = "its areas overlap too much: " + std::to_string(writes) + " cell heights to compose, at most " +
                       std::to_string(STAGE_MAX_HEIGHT_WRITES);
    return false;
  }
  for (int32_t r = 0; r < map->width; ++r) {
    for (int32_t c = 0; c < map->length; ++c) {
      const Area* area = map->cells[static_cast<int64_t>(r) * map->length + c].area;
      if (!area) continue;
      if (!area->heights || area->width < 1 || area->length < 1) return false;
      if (area->width > map->width - r || area->length > map->length - c) return false;
      float base = map->cells[static_cast<int64_t>(r) * map->length + c].height;
      for (int32_t i = 0; i < area->width; ++i)
        for (int32_t j = 0; j < area->length; ++j)
          map->cells[static_cast<int64_t>(r + i) * map->length + (c + j)].height =
              base + area->heights[static_cast<int64_t>(i) * area->length + j];
    }
  }
  return true;
}

// The body of LoadStage. Beyond what the format itself refuses, a map is
// refused when it gives both sizes but no grid, a negative size, a size after
// the grid, an area that does not fit from its anchor, more areas or enemies
// than the tables hold, a grid above STAGE_MAX_CELLS or a token that does not
// fit the 1024-byte buffer.
bool ReadStage(const char* path, StageMap** map, bool withPieces) {
  stageLoadProblem.clear();
  if (*map) FreeStage(map);
  *map = new (std::nothrow) StageMap{-1, -1, nullptr};
  if (!*map) return false;
  StageMap* current = *map;

  std::vector<uint8_t> bytes;
  std::string why;
  if (ReadFileBytes(path, FILE_LIMIT_MAP, &bytes, &why) != FILE_READ_OK) {
    // The reason alone: the caller names the file.
    const std::string named = std::string(path) + ": ";
    stageLoadProblem = why.compare(0, named.size(), named) == 0 ? why.substr(named.size()) : why;
    return false;
  }
  FileCloser file{MemoryStream(bytes)};
  if (!file.file) return false;
  TokenReader reader{file.file, {}};
  if (!reader.Next(false) || !reader.Is("Korvath")) return false;
  if (!reader.Next(false) || !reader.Is("Map")) return false;
  if (!reader.Next() || !reader.Is("version")) return false;
  if (!reader.Next() || !reader.Is("1.0")) return false;

  FieldTable fields;
  bool widthGiven = false, lengthGiven = false;

  // An entry cut off by the end of the file ends the reading; loading goes on.
  while (reader.Next()) {
    if (reader.Is("width") || reader.Is("length")) {
      bool isWidth = reader.Is("width");
      if (current->cells) return false;
      if (!reader.Next()) break;
      (isWidth ? current->width : current->length) = reader.Integer();
      (isWidth ? widthGiven : lengthGiven) = true;
    } else if (reader.Is("player1_posx") || reader.Is("player1_posy") || reader.Is("player2_posx") ||
               reader.Is("player2_posy")) {
      const int hero = reader.token[6] == '1' ? 0 : 1;
      float* coordinate = reader.token[11] == 'x' ? &current->heroX[hero] : &current->heroY[hero];
      if (!reader.Next()) break;
      *coordinate = static_cast<float>(reader.Integer()) + 0.5f;
    } else if (reader.Is("field")) {
      if (!reader.Next()) break;
      unsigned char letter = static_cast<unsigned char>(reader.token[0]);
      if (!reader.Next()) break;
      if (std::strlen(reader.token) > FIELD_NAME_MAX) return false;
      fields.names[letter] = reader.token;
    } else if (reader.Is("fields")) {
      if (current->width < 0 || current->length < 0 || current->cells) return false;
      int64_t count = static_cast<int64_t>(current->width) * current->length;
      if (count > STAGE_MAX_CELLS) return false;
      if (!LoadFieldAreas(&fields, withPieces)) return false;
      current->cells = new (std::nothrow) StageCell[count];
      if (!current->cells) return false;
      for (int64_t i = 0; i < count; ++i) {
        if (!reader.Next()) return false;
        unsigned char letter = static_cast<unsigned char>(reader.token[0]);
        // The second byte's value minus '0'; a missing or non-digit byte gives what that makes.
        int code = static_cast<unsigned char>(reader.token[1]);
        current->cells[i].height = static_cast<float>(code - '0');
        current->cells[i].area = fields.areas[letter];
      }
    } else if (reader.Is("enemy")) {
      if (!reader.Next()) break;
      int kind;
      if (reader.Is("raider1")) kind = KIND_RAIDER1;
      else if (reader.Is("raider2")) kind = KIND_RAIDER2;
      else if (reader.Is("knight")) kind = KIND_KNIGHT;
      else break;   // an unknown kind ends the map; what came before stays
      int32_t values[5];
      bool complete = true;
      for (int32_t& value : values) {
        if (!reader.Next()) {
          complete = false;
          break;
        }
        value = reader.Integer();
      }
      if (!complete) break;
      if (current->enemyCount >= MAX_STAGE_ENEMIES) return false;
      current->enemies[current->enemyCount++] = StageEnemy{kind, values[0], values[1], values[2], values[3], values[4]};
    }
    // Any other token is skipped by itself.
  }
  if (reader.tooLong) return false;
  // A map that gives its size but never its grid is refused; one cut off
  // after only one of the two sizes simply has no grid, like a file that ends
  // between any other entries.
  if (widthGiven && lengthGiven && !current->cells) return false;
  std::fclose(file.file);
  file.file = nullptr;

  return ComposeHeights(current);
}

}  // namespace

bool ReadStageMap(const char* path, StageMap** map, bool withPieces) { return ReadStage(path, map, withPieces); }

void PlaceStageActors(const StageMap& map) {
  PlaceHero(0, map.heroX[0], map.heroY[0], 0.0f);
  PlaceHero(1, map.heroX[1], map.heroY[1], 0.48f);
  for (int slot = FIRST_ENEMY_SLOT; slot < ACTOR_COUNT; ++slot) actors[slot].active = false;
  for (int i = 0; i < map.enemyCount; ++i) {
    const StageEnemy& e = map.enemies[i];
    SetUpEnemy(FIRST_ENEMY_SLOT + i, e.kind, e.variant, e.column, e.row, e.life, e.damage);
  }
  for (int slot = 0; slot < ACTOR_COUNT; ++slot) {
    Actor* actor = &actors[slot];
    // The heroes get a start height whether or not the game activated them.
    if (slot >= FIRST_ENEMY_SLOT && !actor->active) continue;
    actor->z = FootprintGround(&map, actor->x, actor->y, actor->radius);
  }
}

bool LoadStage(const char* path, StageMap** map) {
  if (!ReadStage(path, map, true)) return false;
  PlaceStageActors(**map);
  return true;
}

bool LoadStageLayout(const char* path, StageMap** map) {
  if (!ReadStage(path, map, false)) return false;
  PlaceStageActors(**map);
  return true;
}

void FreeStage(StageMap** map) {
  if (!map || !*map) return;
  delete[] (*map)->cells;
  delete *map;
  *map = nullptr;
  for (Area*& area : areas) {
    FreeArea(area);
    area = nullptr;
  }
}
