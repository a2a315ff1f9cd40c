// Meshes and painted textures of the terrain pieces that the area files name.
#pragma once

#include <string>
#include <vector>

#include "content/writers/writers.h"

struct TerrainModel {
  std::string name;   // models/terrain/<name>.dnm
  ModelData model;
};
struct TerrainTexture {
  std::string name;   // textures/terrain/<name>
  Image image;
  bool withAlpha;     // also writes the _a.bmp companion
};

std::vector<TerrainModel> BuildTerrainModels();
std::vector<TerrainTexture> BuildTerrainTextures();
