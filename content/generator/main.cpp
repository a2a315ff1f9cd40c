// dunmarrow-content SOURCE_DIR OUTPUT_DIR: writes the game's data folder.
#include <cstdio>

#include "content/generator/content.h"

int main(int argc, char** argv) {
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
