// Any bytes as a colour bitmap and its alpha companion. Only the GL-free half
// of the loader runs here (DecodeTextureImage): the upload that follows in
// LoadTexture reads exactly the rows this checks, so no window is needed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/fuzz/fuzz_scratch.h"

#include "assets/texture.h"
#include "content/writers/writers.h"

namespace {

struct FuzzFiles {
  std::string colour, companion;
};

const FuzzFiles& Files() {
  static const FuzzFiles files = [] {
    std::string folderName = FuzzScratchPattern("fuzz-texture");
  char* folder = &folderName[0];
    FuzzFiles made;
    if (!mkdtemp(folder)) return made;
    made.colour = std::string(folder) + "/t.bmp";
    made.companion = std::string(folder) + "/t_a.bmp";
    return made;
  }();
  return files;
}

bool WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::fwrite(data, 1, size, file);
  return std::fclose(file) == 0;
}

// Seeds: a flag byte, the colour bitmap's length in 4 bytes, then both files.
void WriteSeed(const std::string& path, bool withAlpha, const Image& image) {
  const std::vector<uint8_t> colour = EncodeBmp24(image), alpha = EncodeBmp8Alpha(image);
  std::vector<uint8_t> seed = {static_cast<uint8_t>(withAlpha)};
  const uint32_t length = static_cast<uint32_t>(colour.size());
  for (int shift = 0; shift < 32; shift += 8) seed.push_back(static_cast<uint8_t>(length >> shift));
  seed.insert(seed.end(), colour.begin(), colour.end());
  seed.insert(seed.end(), alpha.begin(), alpha.end());
  WriteFileBytes(path, seed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seeds = std::getenv("DUNMARROW_FUZZ_SEEDS")) {
    WriteSeed(std::string(seeds) + "/seed_alpha.bin", true, MakeImage(8, 4, 10, 20, 30, 40));
    WriteSeed(std::string(seeds) + "/seed_odd.bin", false, MakeImage(3, 5, 1, 2, 3));
    WriteSeed(std::string(seeds) + "/seed_odd_alpha.bin", true, MakeImage(5, 3, 1, 2, 3, 4));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || Files().colour.empty()) return 0;
  const bool withAlpha = data[0] & 1;
  size_t colourSize = static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8 |
                      static_cast<size_t>(data[3]) << 16 | static_cast<size_t>(data[4]) << 24;
  data += 5;
  size -= 5;
  if (colourSize > size) colourSize = size;
  if (!WriteAll(Files().colour, data, colourSize) || !WriteAll(Files().companion, data + colourSize, size - colourSize))
    return 0;

  TextureImage image;
  if (!DecodeTextureImage(Files().colour.c_str(), withAlpha, &image)) return 0;
  if (image.width <= 0 || image.height <= 0 || !image.pixels || image.components != (withAlpha ? 4 : 3)) std::abort();
  // Every byte the upload will read: rows padded to 4 bytes.
  const size_t row = (static_cast<size_t>(image.width) * image.components + 3) & ~static_cast<size_t>(3);
  const size_t used = static_cast<size_t>(image.width) * image.components;
  volatile uint8_t sink = 0;
  for (int y = 0; y < image.height; ++y)
    for (size_t x = 0; x < used; ++x) sink = sink ^ image.pixels[row * y + x];
  ReleaseTextureImage(&image);
  return 0;
}
