// dunmarrow-content SOURCE_DIR OUTPUT_DIR: writes the game's data folder.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "content/generator/content.h"
#include "content/generator/parallel.h"
#include "content/sound/music.h"

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(
        "usage: dunmarrow-content SOURCE_DIR OUTPUT_DIR\n"
        "Generates the game's data folder in OUTPUT_DIR from the readable sources in\n"
        "SOURCE_DIR (the content folder of the source tree); the same sources always\n"
        "give the same files.\n");
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: dunmarrow-content SOURCE_DIR OUTPUT_DIR\n");
    return 2;
  }
  const ContentContext context{argv[1], argv[2]};
  // The language texts are checked first and alone: it takes a millisecond, and
  // a broken source then fails at once instead of after the songs.
  if (!GenerateTexts(context)) {
    std::fprintf(stderr, "dunmarrow-content: texts failed\n");
    return 1;
  }
  // The steps write disjoint files and read only the sources, so they run side
  // by side; each one's bytes depend only on its own work. Longest first, so
  // the songs and the big icons do not start last.
  struct Step {
    std::string name;
    std::function<bool()> run;
  };
  std::vector<Step> steps;
  for (const char* song : MUSIC_SONGS)
    steps.push_back({std::string("music ") + song, [&context, song] { return GenerateSong(context, song); }});
  for (int k = static_cast<int>(std::size(DESKTOP_ICON_SIZES)) - 1; k >= 0; --k) {
    const int size = DESKTOP_ICON_SIZES[k];
    steps.push_back({"desktop icon " + std::to_string(size), [&context, size] { return GenerateDesktopIcon(context, size); }});
  }
  const struct {
    const char* name;
    bool (*run)(const ContentContext&);
  } whole[] = {
      {"cast", GenerateCast},   {"menu", GenerateMenuScene}, {"sounds", GenerateSounds},
      {"overlay", GenerateOverlay}, {"stages", GenerateStages}, {"fonts", GenerateFonts},
  };
  for (const auto& step : whole)
    steps.push_back({step.name, [&context, run = step.run] { return run(context); }});
  std::vector<char> done(steps.size(), 0);   // 1 written, 2 failed
  std::atomic<bool> failed{false};
  ForEachOnAllCores(steps.size(), [&](size_t i) {
    if (failed) return;   // once one fails the build stops; no need to start more
    done[i] = steps[i].run() ? 1 : 2;
    if (done[i] == 2) failed = true;
  });
  int status = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (done[i] != 2) continue;
    std::fprintf(stderr, "dunmarrow-content: %s failed\n", steps[i].name.c_str());
    status = 1;
  }
  return status;
}
