// Terrain pieces: up to six textured models over a small rectangle of cells,
// with the height of each cell they cover.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "assets/model.h"

constexpr int AREA_PIECES = 6;
constexpr int AREA_NAME_MAX = 31;            // characters of an area name
constexpr int AREA_MAX_CELLS = 1 << 16;      // width * length of one area; larger ones are refused
constexpr size_t WORLD_TOKEN_SIZE = 1024;    // token buffer of the stage and area readers

enum PieceKind {
  PIECE_SOLID = 0,         // opaque, drawn with the stage
  PIECE_TRANSPARENT = 1,   // blended, after the opaque actors
  PIECE_GRASS = 2,         // blended, last, after the shadows
};

// Created empty by the stage loader, owned by the area table, destroyed by FreeArea.
struct Area {
  Model* pieceModels[AREA_PIECES];           // null = empty slot
  unsigned int pieceTextures[AREA_PIECES];   // GL texture names; only where a model is
  int32_t pieceKinds[AREA_PIECES];           // PieceKind
  int32_t width;                             // rows covered (along y)
  int32_t length;                            // cells per row covered (along x)
  float* heights;                            // width * length, row by row; null until read
};

// What an area file names for one slot, before anything is loaded.
struct AreaPieceNames {
  bool used = false;
  std::string model;     // under models/terrain/, without ".dnm"
  std::string texture;   // under textures/terrain/, with its own extension
};

// A new empty Area (no pieces, 1 x 1, no heights), or null when out of memory.
Area* NewArea();
// Fills area from "models/terrain/<name>.dnmx", its models and textures included.
// On false the area keeps what it got so far; FreeArea releases it.
bool LoadArea(const char* name, Area* area);
void FreeArea(Area* area);

// The text part of LoadArea: reads the scrambled area file from an open file
// into area (kinds, size, heights) and pieces (the names per slot), loading no
// model or texture, so that it runs without a GL context.
bool ReadAreaText(FILE* file, Area* area, AreaPieceNames pieces[AREA_PIECES]);
// LoadArea without the models and textures: the file by name, text only.
bool LoadAreaText(const char* name, Area* area);
// The second half of LoadArea: loads every named model and texture.
bool LoadAreaPieces(Area* area, const AreaPieceNames pieces[AREA_PIECES]);
// A file name from a data file: plain, no folder part and nothing that leaves
// the folder it is looked up in.
bool IsPlainDataName(const std::string& name);
