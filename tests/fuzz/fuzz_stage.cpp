// Any bytes as a stage map. The first byte picks whether the rest is taken
// as plain text (and scrambled as the tools do, so that mutations work on
// readable tokens) or as the stored bytes themselves. The map is read with its
// areas as text only: piece models and textures need a GL context, and the
// model and texture loaders have fuzz targets of their own. A few areas wait
// in the folder for the map to name; the sanitizers catch any read or write
// outside the grid, the area table or the roster, and anything a failed load
// leaves behind once FreeStage has run.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_scratch.h"

#include "actors/actor.h"
#include "content/writers/writers.h"
#include "world/stage.h"

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// A scratch data folder with three areas, made once; the fuzzer works inside it.
bool EnterScratchFolder() {
  std::string patternName = FuzzScratchPattern("fuzz-stage");
  char* pattern = &patternName[0];
  if (!mkdtemp(pattern)) return false;
  if (chdir(pattern) != 0) return false;
  const std::string models = std::string(pattern) + "/models";
  if (mkdir(models.c_str(), 0755) != 0 || mkdir((models + "/terrain").c_str(), 0755) != 0) return false;
  WriteFile("models/terrain/a.dnmx", ScrambleDnmx("Korvath Area version 1.0 heights 0.5"));
  WriteFile("models/terrain/b.dnmx", ScrambleDnmx("Korvath Area version 1.0 width 2 length 2 heights 0 1 2 3"));
  WriteFile("models/terrain/c.dnmx",
            ScrambleDnmx("Korvath Area version 1.0 model 0 grass m t.bmp width 1 length 3 heights 0 -1 1"));
  return true;
}

// With DUNMARROW_FUZZ_SEEDS=<folder>, a few valid maps to start from, as plain
// text behind the byte that asks for scrambling.
void WriteSeeds(const std::string& folder) {
  const char* maps[] = {
      "Korvath Map version 1.0",
      "Korvath Map version 1.0 width 3 length 4 field a a field b b field c c field . <NOTHING>\n"
      "player1_posx 1 player1_posy 1 player2_posx 0x2 player2_posy 010\n"
      "fields a1 b2 .3 .4 c5 .6 .7 .8 .1 .2 .3 .4\n"
      "enemy raider1 0 1 1 20 10 enemy raider2 1 2 2 30 5 enemy knight 2 3 0 80 12 enemy ogre 0 0 0 1 1",
  };
  int number = 0;
  for (const char* map : maps) WriteFile(folder + "/seed" + std::to_string(number++) + ".txt", "\x01" + std::string(map));
}

}  // namespace

// Give libFuzzer absolute corpus paths: the target moves into its own folder.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seeds = std::getenv("DUNMARROW_FUZZ_SEEDS")) WriteSeeds(seeds);
  if (!EnterScratchFolder()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    std::string scrambled = ScrambleDnmx(text);
    if (!scrambled.empty()) text = scrambled;
  }
  WriteFile("map.dnmx", text);
  LoadStageLayout("map.dnmx", &stage);
  FreeStage(&stage);
  if (stage) std::abort();
  for (Area* area : areas)
    if (area) std::abort();
  return 0;
}
