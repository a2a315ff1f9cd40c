// The painted skins of the cast: textures/actors/<kind>/<name>.bmp.
#pragma once

#include <string>
#include <vector>

#include "content/writers/writers.h"

struct Skin {
  std::string path;   // relative to the data folder
  Image image;
};

// All 38 skins in the order of the game's texture table.
std::vector<Skin> PaintSkins();
