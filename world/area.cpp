/*
 * Turns a terrain area's text file into a filled Area in two stages. ReadAreaText parses kinds,
 * size and heights into the Area and collects the file names per slot in an AreaPieceNames array;
 * LoadAreaPieces then turns those names into models and textures. LoadArea runs both, LoadAreaText
 * stops after the first. The caller makes the Area with NewArea and passes it to FreeArea in the
 * end, also when a load returned false, because a failed load leaves its partial results in it.
 */
#include "world/area.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "assets/texture.h"
#include "platform/core/file_read.h"
#include "settings/token.h"

namespace {

// One byte more than the format's 1024-byte buffer, so that a token that
// does not fit is seen (it reads as 1024 characters) and refused.
struct TokenReader {
  FILE* file;
  char token[WORLD_TOKEN_SIZE + 1];
  // Next returns false both at the end of the file and for an over-long token; this flag lets
  // ReadAreaText refuse the second case after its loop.
  bool tooLong = false;

  // The next token; false at the end of the file or on an over-long token.
  bool Next(bool scrambled = true) {
    ReadToken(file, token, sizeof token, scrambled);
    if (std::strlen(token) >= WORLD_TOKEN_SIZE) {
      tooLong = true;
      return false;
    }
    return token[0] != '\0';
  }
  bool Is(const char* word) const { return std::strcmp(token, word) == 0; }
};

// Closes the file however the reading ends.
struct FileCloser {
  FILE* file;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

// Checks the name before joining it, so a null name, one of 32 characters or more, or one with a
// slash leaves *path untouched.
bool AreaPath(const char* name, std::string* path) {
  if (!name || std::strlen(name) > AREA_NAME_MAX || !IsPlainDataName(name)) return false;
  *path = std::string("models/terrain/") + name + ".dnmx";
  return true;
}

}  // namespace

bool IsPlainDataName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

Area* NewArea() {
  Area* area = new (std::nothrow) Area;
  if (!area) return nullptr;
  // Area has no default values, and FreeArea reads the model pointers and heights even after a
  // failed load, so they must be set here.
  for (int slot = 0; slot < AREA_PIECES; ++slot) {
    area->pieceModels[slot] = nullptr;
    area->pieceTextures[slot] = 0;
    area->pieceKinds[slot] = PIECE_SOLID;
  }
  area->width = 1;
  area->length = 1;
  area->heights = nullptr;
  return area;
}

// Entries in any order; a second "model" for a slot replaces the first (only
// the last is ever loaded) and a second "heights" replaces the values. The
// size is fixed once "heights" has been read, and a file without heights is
// refused: the stage needs a height for every cell an area covers.
bool ReadAreaText(FILE* file, Area* area, AreaPieceNames pieces[AREA_PIECES]) {
  TokenReader reader{file, {}};
  if (!reader.Next(false) || !reader.Is("Korvath")) return false;
  if (!reader.Next(false) || !reader.Is("Area")) return false;
  if (!reader.Next() || !reader.Is("version")) return false;
  if (!reader.Next() || !reader.Is("1.0")) return false;

  while (reader.Next()) {
    if (reader.Is("model")) {
      if (!reader.Next()) return false;
      long slot = std::strtol(reader.token, nullptr, 0);
      if (slot < 0 || slot >= AREA_PIECES) return false;
      if (!reader.Next()) return false;
      int32_t kind = PIECE_SOLID;
      if (reader.Is("transparent")) kind = PIECE_TRANSPARENT;
      else if (reader.Is("grass")) kind = PIECE_GRASS;
      // The kind word is optional: in "model 2 rock rock.png" the token after the slot is already
      // the model name, while "model 2 grass reed reed.png" needs one more read to reach it.
      if (kind != PIECE_SOLID && !reader.Next()) return false;
      std::string model = reader.token;
      if (!reader.Next()) return false;
      std::string texture = reader.token;
      if (!IsPlainDataName(model) || !IsPlainDataName(texture)) return false;
      area->pieceKinds[slot] = kind;
      pieces[slot].used = true;
      pieces[slot].model = model;
      pieces[slot].texture = texture;
    } else if (reader.Is("width") || reader.Is("length")) {
      bool isWidth = reader.Is("width");
      // The heights array was allocated for the size known then, so a later change would make
      // width * length disagree with it.
      if (area->heights) return false;
      if (!reader.Next()) return false;
      long value = std::strtol(reader.token, nullptr, 0);
      if (value < 1 || value > AREA_MAX_CELLS) return false;
      (isWidth ? area->width : area->length) = static_cast<int32_t>(value);
    } else if (reader.Is("heights")) {
      // Each side alone may reach 65536, so the product needs 64 bits; 300 x 300 passes both side
      // checks but its 90000 cells are refused here.
      int64_t count = static_cast<int64_t>(area->width) * area->length;
      if (count < 1 || count > AREA_MAX_CELLS) return false;
      if (!area->heights) {
        area->heights = new (std::nothrow) float[count];
        if (!area->heights) return false;
      }
      for (int64_t i = 0; i < count; ++i) {
        if (!reader.Next()) return false;
        area->heights[i] = static_cast<float>(std::strtod(reader.token, nullptr));
      }
    }
    // Any other token is skipped by itself.
  }
  return !reader.tooLong && area->heights != nullptr;
}

bool LoadAreaText(const char* name, Area* area) {
  std::string path;
  if (!AreaPath(name, &path)) return false;
  std::vector<uint8_t> bytes;
  if (ReadFileBytes(path.c_str(), FILE_LIMIT_MAP, &bytes) != FILE_READ_OK) return false;
  FileCloser file{MemoryStream(bytes)};
  if (!file.file) return false;
  AreaPieceNames pieces[AREA_PIECES];
  return ReadAreaText(file.file, area, pieces);
}

bool LoadAreaPieces(Area* area, const AreaPieceNames pieces[AREA_PIECES]) {
  for (int slot = 0; slot < AREA_PIECES; ++slot) {
    if (!pieces[slot].used) continue;
    Model* model = new (std::nothrow) Model;
    if (!model) return false;
    std::string modelPath = "models/terrain/" + pieces[slot].model + ".dnm";
    if (!LoadModel(modelPath.c_str(), model)) {
      delete model;
      return false;
    }
    std::string texturePath = "textures/terrain/" + pieces[slot].texture;
    unsigned int texture = 0;
    if (!LoadTexture(texturePath.c_str(), &texture, area->pieceKinds[slot] != PIECE_SOLID)) {
      // The area does not hold this model yet, so FreeArea would never reach it.
      FreeModel(model);
      delete model;
      return false;
    }
    // Model and texture are stored only once both have loaded; FreeArea relies on this when it
    // takes a model pointer as the sign that the slot has a texture too.
    area->pieceModels[slot] = model;
    area->pieceTextures[slot] = texture;
  }
  return true;
}

bool LoadArea(const char* name, Area* area) {
  std::string path;
  if (!AreaPath(name, &path)) return false;
  AreaPieceNames pieces[AREA_PIECES];
  {
    // The inner block releases the bytes and the stream before the models and textures are loaded.
    std::vector<uint8_t> bytes;
    if (ReadFileBytes(path.c_str(), FILE_LIMIT_MAP, &bytes) != FILE_READ_OK) return false;
    FileCloser file{MemoryStream(bytes)};
    if (!file.file) return false;
    if (!ReadAreaText(file.file, area, pieces)) return false;
  }
  return LoadAreaPieces(area, pieces);
}

void FreeArea(Area* area) {
  if (!area) return;
  for (int slot = 0; slot < AREA_PIECES; ++slot) {
    if (!area->pieceModels[slot]) continue;
    FreeModel(area->pieceModels[slot]);
    delete area->pieceModels[slot];
    area->pieceModels[slot] = nullptr;
    FreeTexture(&area->pieceTextures[slot]);
  }
  delete[] area->heights;
  delete area;
}
