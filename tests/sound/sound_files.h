// Readers for the generated sound files, written independently of the generator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WavFile {
  int format = 0;          // 1 = PCM
  int channels = 0;
  int sampleRate = 0;      // Hz
  int bitsPerSample = 0;
  std::vector<int16_t> samples;   // interleaved
};
// Parses a RIFF WAVE file; false with error on anything malformed.
bool ReadWav(const std::vector<uint8_t>& bytes, WavFile& wav, std::string& error);

struct DecodedMusic {
  int channels = 0;
  long sampleRate = 0;
  std::vector<float> left, right;   // -1..1
};
bool DecodeOgg(const std::string& path, DecodedMusic& music, std::string& error);

std::vector<uint8_t> ReadBytes(const std::string& path);
// The data folder of the build (DUNMARROW_BIN_DIR), or "" when unset.
std::string DataFolder();
// The eleven effect names in the order of the game's sound table.
const std::vector<std::string>& EffectNames();

float ToDb(double linear);
