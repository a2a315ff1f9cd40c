// dunmarrow-content SOURCE_DIR OUTPUT_DIR: writes the game's data folder.
#include <atomic>
#include <chrono>
#include <cstdlib>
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
  // by side; each one's bytes depend only on its own work. They are taken in
  // this order, longest first as measured on one core (bench/README.md): the
  // in-game song 8.8 s, the menu song 5.8 s, the largest icon 3.4 s (its big
  // shapes are filled on all cores), then everything else under 1 s each.
  struct Step {
    std::string name;
    std::function<bool()> run;
  };
  std::vector<Step> steps;
  auto song = [&](const char* name) {
    steps.push_back({std::string("music ") + name, [&context, name] { return GenerateSong(context, name); }});
  };
  auto icon = [&](int size) {
    steps.push_back({"desktop icon " + std::to_string(size), [&context, size] { return GenerateDesktopIcon(context, size); }});
  };
  auto whole = [&](const char* name, bool (*run)(const ContentContext&)) {
    steps.push_back({name, [&context, run] { return run(context); }});
  };
  static_assert(std::size(MUSIC_SONGS) == 2 && std::size(DESKTOP_ICON_SIZES) == 3,
                "the order below names every song and icon");
  song("ingame");
  song("menu");
  icon(256);
  icon(128);
  whole("cast", GenerateCast);
  whole("menu", GenerateMenuScene);
  whole("overlay", GenerateOverlay);
  whole("stages", GenerateStages);
  whole("sounds", GenerateSounds);
  icon(48);
  whole("fonts", GenerateFonts);
  std::vector<char> done(steps.size(), 0);   // 1 written, 2 failed
  std::atomic<bool> failed{false};
  // DUNMARROW_CONTENT_TIMES=1 prints when each step started and ended, for
  // the figures in bench/README.md.
  const bool timed = std::getenv("DUNMARROW_CONTENT_TIMES") != nullptr;
  const auto origin = std::chrono::steady_clock::now();
  auto since = [origin] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin).count();
  };
  ForEachOnAllCores(steps.size(), [&](size_t i) {
    if (failed) return;   // once one fails the build stops; no need to start more
    const double start = since();
    done[i] = steps[i].run() ? 1 : 2;
    if (timed) std::fprintf(stderr, "%-18s %6.2f s to %6.2f s\n", steps[i].name.c_str(), start, since());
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
