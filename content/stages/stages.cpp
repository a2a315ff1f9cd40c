// The stage set: terrain piece models and textures built in code, area and
// map layouts read from plain text under content/stages and scrambled.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/generator/content.h"
#include "content/stages/terrain_pieces.h"
#include "content/writers/writers.h"

namespace {

// Maps are looked up by number from 1 to this count, so a new stage file is ignored until this is
// raised; areas are found by listing their folder instead.
constexpr int STAGE_FILE_COUNT = 4;

// Binary mode keeps line endings as they are on every platform, so the output does not depend on
// where it is built. On failure *text is left alone.
bool ReadText(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  return true;
}

bool WriteScrambled(const std::string& source, const std::string& target) {
  std::string plain;
  if (!ReadText(source, &plain)) {
    std::fprintf(stderr, "stages: cannot read %s\n", source.c_str());
    return false;
  }
  std::string scrambled = ScrambleDnmx(plain);
  // An empty result from non-empty text is taken as failure; an empty source may rightly give an
  // empty result and is still written.
  if (scrambled.empty() && !plain.empty()) {
    std::fprintf(stderr, "stages: %s holds bytes the scrambled format cannot store\n", source.c_str());
    return false;
  }
  if (!WriteFileBytes(target, std::vector<uint8_t>(scrambled.begin(), scrambled.end()))) {
    std::fprintf(stderr, "stages: cannot write %s\n", target.c_str());
    return false;
  }
  return true;
}

}  // namespace

// Stops at the first failure and returns false; files written before that stay on disk.
bool GenerateStages(const ContentContext& context) {
  const std::string terrainModels = context.outputDir + "/models/terrain/";
  const std::string terrainTextures = context.outputDir + "/textures/terrain/";
  for (const TerrainModel& piece : BuildTerrainModels()) {
    if (!WriteModelFile(terrainModels + piece.name + ".dnm", piece.model)) {
      std::fprintf(stderr, "stages: cannot write model %s\n", piece.name.c_str());
      return false;
    }
  }
  for (const TerrainTexture& texture : BuildTerrainTextures()) {
    if (!WriteTexture(terrainTextures + texture.name, texture.image, texture.withAlpha)) {
      std::fprintf(stderr, "stages: cannot write texture %s\n", texture.name.c_str());
      return false;
    }
  }

  // Sorted, so that the order of writing never depends on the file system.
  std::vector<std::filesystem::path> areaSources;
  // Passing an error code makes a folder that cannot be opened yield an empty range instead of
  // throwing, so one check below covers both a missing folder and one without areas.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(context.sourceDir + "/stages/areas", error))
    if (entry.path().extension() == ".area") areaSources.push_back(entry.path());
  if (error || areaSources.empty()) {
    std::fprintf(stderr, "stages: no area sources under %s/stages/areas\n", context.sourceDir.c_str());
    return false;
  }
  std::sort(areaSources.begin(), areaSources.end());
  // Scrambled areas share the terrain model folder and keep their base name: hill.area becomes
  // hill.dnmx.
  for (const auto& source : areaSources)
    if (!WriteScrambled(source.string(), terrainModels + source.stem().string() + ".dnmx")) return false;

  for (int number = 1; number <= STAGE_FILE_COUNT; ++number) {
    std::string source = context.sourceDir + "/stages/stage" + std::to_string(number) + ".map";
    std::string target = context.outputDir + "/maps/stage" + std::to_string(number) + ".dnmx";
    if (!WriteScrambled(source, target)) return false;
  }
  std::printf("stages: %zu areas, %d maps\n", areaSources.size(), STAGE_FILE_COUNT);
  return true;
}
