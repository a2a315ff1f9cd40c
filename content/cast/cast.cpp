// Writes the actor models (models/actors/<kind>/<part>.dnm) and their skins.
#include <cstdio>

#include "content/cast/bake.h"
#include "content/cast/skins.h"
#include "content/generator/content.h"

namespace {
constexpr int MAX_VERTICES = 1000;    // the game's model loader refuses more
constexpr int MAX_TRIANGLES = 2000;
}  // namespace

// Walks each kind and part, then paints the skins. The first failure ends the run with false, and
// files written before it stay on disk.
bool GenerateCast(const ContentContext& context) {
  for (int k = 0; k < CAST_KIND_COUNT; ++k) {
    CastKind kind = static_cast<CastKind>(k);
    for (int p = 0; p < CAST_PART_COUNT; ++p) {
      CastPart part = static_cast<CastPart>(p);
      const char* name = CastPartFile(kind, part);
      // This test must come before BakePart: BuildPart does not check what a kind carries and
      // would, for instance, give the hero a great helm.
      if (!name) continue;
      ModelData model = BakePart(kind, part);
      std::string path = context.outputDir + "/models/actors/" + CastKindFolder(kind) + "/" + name + ".dnm";
      // Checked before writing, so an oversized model leaves no new file; exactly 1000 vertices or
      // 2000 triangles still pass.
      if (model.vertexCount > MAX_VERTICES || static_cast<int>(model.triangles.size()) > MAX_TRIANGLES) {
        std::fprintf(stderr, "%s: %d vertices, %zu triangles: too many\n", path.c_str(), model.vertexCount,
                     model.triangles.size());
        return false;
      }
      if (!WriteModelFile(path, model)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
      }
    }
  }
  for (const Skin& skin : PaintSkins()) {
    if (!WriteTexture(context.outputDir + "/" + skin.path, skin.image, false)) {
      std::fprintf(stderr, "cannot write %s\n", skin.path.c_str());
      return false;
    }
  }
  return true;
}
