// Any bytes as a sound effect: the header check must refuse what the mixer
// cannot read safely, and whatever it lets through must decode (on SDL's
// dummy audio driver) without a read outside the file.
#include <SDL.h>
#include <SDL_mixer.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_scratch.h"

#include "assets/sound_file.h"
#include "content/writers/writers.h"

namespace {

const std::string& FuzzPath() {
  static const std::string path = [] {
    std::string patternName = FuzzScratchPattern("fuzz-sound");
  char* pattern = &patternName[0];
    const int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    return std::string(pattern);
  }();
  return path;
}

void WriteSeeds(const std::string& folder) {
  std::vector<int16_t> samples;
  for (int i = 0; i < 64; ++i) samples.push_back(static_cast<int16_t>(i * 300 - 9000));
  WriteWav16(folder + "/seed_mono.wav", 22050, 1, samples);
  WriteWav16(folder + "/seed_stereo.wav", 44100, 2, samples);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seeds = std::getenv("DUNMARROW_FUZZ_SEEDS")) WriteSeeds(seeds);
  // No sound card wanted: the mixer converts into the opened format all the same.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024) != 0) {
    std::fprintf(stderr, "no dummy audio: %s\n", SDL_GetError());
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(FuzzPath().c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  const bool usable = WavHeaderUsable(data, size);
  Mix_Chunk* chunk = LoadCheckedWav(FuzzPath().c_str());
  if (chunk && !usable) std::abort();
  if (chunk) {
    // Touch every converted byte.
    volatile uint8_t sink = 0;
    for (uint32_t i = 0; i < chunk->alen; ++i) sink = sink ^ chunk->abuf[i];
    Mix_FreeChunk(chunk);
  }
  return 0;
}
