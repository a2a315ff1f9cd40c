// Stand-ins for generation steps whose owners have not landed them yet. They
// are weak, so the real step replaces them as soon as its file exists.
#include <cstdio>

#include "content/generator/content.h"

__attribute__((weak)) bool GenerateCast(const ContentContext&) {
  std::printf("cast: pending\n");
  return true;
}
