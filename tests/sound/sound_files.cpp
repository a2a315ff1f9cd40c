/*
 * Turns WAV and Ogg Vorbis files into samples the sound tests can measure, and locates the
 * generated data. A WAV takes two steps, ReadBytes into memory and ReadWav over those bytes, while
 * DecodeOgg opens its path itself through vorbisfile. Both decoders return false with a message in
 * error and may have filled part of the result by then, so use it only after true. DecodeOgg
 * appends its samples, so it needs a fresh struct.
 */
#include "tests/sound/sound_files.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Little-endian: 44 AC 00 00 gives 0x44 + 0xAC00 = 44100. The caller must make sure four bytes
// exist at that offset. The top byte is cast first because shifting it as an int could reach the
// sign bit.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

}  // namespace

bool ReadWav(const std::vector<uint8_t>& b, WavFile& wav, std::string& error) {
  if (b.size() < 12 || std::memcmp(&b[0], "RIFF", 4) != 0 || std::memcmp(&b[8], "WAVE", 4) != 0) {
    error = "not a RIFF WAVE file";
    return false;
  }
  // The RIFF size leaves out its own 8-byte header: a 144-byte file must say 136.
  if (U32(b, 4) + 8 != b.size()) {
    error = "RIFF size " + std::to_string(U32(b, 4)) + " does not match file size " + std::to_string(b.size());
    return false;
  }
  bool haveFormat = false, haveData = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = U32(b, at + 4);
    // Checked before a body is read, which keeps the reads below in bounds; those of fmt end at
    // byte 8 + 16, hence its minimum size of 16.
    if (at + 8 + size > b.size()) {
      error = "chunk runs past the end";
      return false;
    }
    if (std::memcmp(&b[at], "fmt ", 4) == 0 && size >= 16) {
      wav.format = U16(b, at + 8);
      wav.channels = U16(b, at + 10);
      wav.sampleRate = static_cast<int>(U32(b, at + 12));
      wav.bitsPerSample = U16(b, at + 22);
      const uint32_t byteRate = U32(b, at + 16);
      const uint16_t blockAlign = U16(b, at + 20);
      // For 16-bit stereo at 44100 Hz, 2 * 16 / 8 = 4 bytes a frame and 176400 bytes a second.
      if (blockAlign != wav.channels * wav.bitsPerSample / 8 || byteRate != uint32_t(wav.sampleRate) * blockAlign) {
        error = "inconsistent byte rate or block alignment";
        return false;
      }
      haveFormat = true;
    } else if (std::memcmp(&b[at], "data", 4) == 0) {
      if (size % 2) {
        error = "odd data size";
        return false;
      }
      // Samples are taken as 16-bit without consulting fmt; wav.bitsPerSample tells the caller
      // whether that holds.
      wav.samples.resize(size / 2);
      for (size_t i = 0; i < wav.samples.size(); ++i) wav.samples[i] = static_cast<int16_t>(U16(b, at + 8 + 2 * i));
      haveData = true;
    }
    // Chunks start at even offsets, and the pad byte isn't counted in size: a 5-byte body advances
    // 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  if (!haveFormat || !haveData) {
    error = "missing fmt or data chunk";
    return false;
  }
  return true;
}

bool DecodeOgg(const std::string& path, DecodedMusic& music, std::string& error) {
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0) {
    error = "ov_fopen failed on " + path;
    return false;
  }
  const vorbis_info* info = ov_info(&file, -1);
  music.channels = info->channels;
  music.sampleRate = info->rate;
  int section = 0;
  for (;;) {
    float** pcm = nullptr;
    // Returns samples per channel, possibly fewer than 4096. The buffers belong to vorbisfile, so
    // they are copied out before the next read. A gap in the data also comes back negative and
    // fails the decode.
    const long count = ov_read_float(&file, &pcm, 4096, &section);
    if (count < 0) {
      error = "decode error in " + path;
      ov_clear(&file);
      return false;
    }
    if (count == 0) break;
    music.left.insert(music.left.end(), pcm[0], pcm[0] + count);
    // Mono is copied to both sides, so left and right have equal lengths and callers can index
    // them together.
    music.right.insert(music.right.end(), pcm[music.channels > 1 ? 1 : 0], pcm[music.channels > 1 ? 1 : 0] + count);
  }
  ov_clear(&file);
  return true;
}

// A file that can't be opened gives an empty vector, which ReadWav rejects by its length.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string DataFolder() {
  const char* folder = std::getenv("DUNMARROW_BIN_DIR");
  return folder ? folder : "";
}

const std::vector<std::string>& EffectNames() {
  static const std::vector<std::string> names = {"fall", "foot_splash", "hero_attack1", "hero_attack2",
                                                 "hit1", "hit2",        "hit3",         "hit4",
                                                 "jump", "knight_attack", "magic",
                                                 "miss", "block"};
  return names;
}

// The floor turns silence into -240 dB instead of minus infinity, so the difference of two silent
// levels is 0 and not NaN.
float ToDb(double linear) { return static_cast<float>(20.0 * std::log10(std::max(linear, 1e-12))); }
