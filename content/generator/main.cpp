// dunmarrow-content SOURCE_DIR OUTPUT_DIR: writes the game's data folder.
#include <cstdio>
#include <cstring>

#include "content/generator/content.h"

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
  ContentContext context{argv[1], argv[2]};
  struct Step {
    const char* name;
    bool (*run)(const ContentContext&);
  };
  const Step steps[] = {
      {"texts", GenerateTexts},   {"fonts", GenerateFonts}, {"overlay", GenerateOverlay},
      {"cast", GenerateCast},     {"sounds", GenerateSounds}, {"music", GenerateMusic},
      {"stages", GenerateStages},
      {"menu", GenerateMenuScene},
      {"desktop icons", GenerateDesktopIcons},
  };
  for (const Step& step : steps) {
    if (!step.run(context)) {
      std::fprintf(stderr, "dunmarrow-content: %s failed\n", step.name);
      return 1;
    }
  }
  return 0;
}
