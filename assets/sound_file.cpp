// Sound effect files: refuse what SDL_mixer might misread, decode the rest.
#include "assets/sound_file.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/file_read.h"

namespace {

uint32_t U32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint32_t MIN_SAMPLE_RATE = 1000;     // Hz
constexpr uint32_t MAX_SAMPLE_RATE = 192000;   // Hz

}  // namespace

bool WavHeaderUsable(const unsigned char* bytes, size_t size) {
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
  // A RIFF size beyond the file is a cut-off file.
  if (static_cast<uint64_t>(U32(bytes + 4)) + 8 > size) return false;
  bool haveFormat = false;
  uint16_t blockAlign = 0;
  size_t at = 12;
  while (size - at >= 8) {
    const unsigned char* chunk = bytes + at;
    const uint64_t chunkSize = U32(chunk + 4);
    const size_t body = at + 8;
    if (chunkSize > size - body) return false;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (haveFormat || chunkSize < 16) return false;
      const unsigned char* format = bytes + body;
      const uint16_t tag = U16(format), channels = U16(format + 2), bits = U16(format + 14);
      const uint32_t rate = U32(format + 4), byteRate = U32(format + 8);
      blockAlign = U16(format + 12);
      if (tag != WAVE_FORMAT_PCM || (channels != 1 && channels != 2) || bits != 16 || blockAlign != channels * 2 ||
          rate < MIN_SAMPLE_RATE || rate > MAX_SAMPLE_RATE || byteRate != rate * blockAlign)
        return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The samples come after their format, in whole frames.
      return haveFormat && chunkSize > 0 && chunkSize % blockAlign == 0;
    }
    at = body + static_cast<size_t>(chunkSize) + (chunkSize & 1);   // chunks are padded to even sizes
    if (at > size) return false;
  }
  return false;   // no samples
}

Mix_Chunk* LoadCheckedWav(const char* path) {
  std::vector<unsigned char> bytes;
  std::string problem;
  if (ReadFileBytes(path, WAV_MAX_FILE_SIZE, &bytes, &problem) != FILE_READ_OK) {
    SDL_SetError("Couldn't read %s", problem.c_str());
    return nullptr;
  }
  if (!WavHeaderUsable(bytes.data(), bytes.size())) {
    SDL_SetError("Not a 16-bit PCM WAVE file, or damaged: %s", path);
    return nullptr;
  }
  // The mixer converts into a buffer of its own, so ours may go afterwards.
  SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!stream) return nullptr;
  return Mix_LoadWAV_RW(stream, 1);
}
