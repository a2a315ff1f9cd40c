// Writers of every file format the game reads. The content generator builds the
// data folder with them and the tests build their fixtures with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- Files ----
// Writes bytes to path, creating the folders on the way; false on failure.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// ---- Models (.dnm) ----
// Winding: the game sends every file point (x, y, z) to OpenGL as (x, z, y),
// a mirror, and culls back faces with counter-clockwise fronts. So a triangle
// is visible when its corners 0, 1, 2 run CLOCKWISE seen from outside in file
// axes (z up); put another way, (p1 - p0) x (p2 - p0) in file axes points INTO
// the solid. A mesh built counter-clockwise-outward must have each triangle's
// corners reversed before it is written. (Checked by the model drawing tests.)
struct ModelCornerData {
  uint16_t vertex = 0;
  float s = 0, t = 0;   // t = 0 is the top row of the texture
};
struct ModelTriangleData {
  ModelCornerData corners[3];
};
struct ModelFrameData {
  std::vector<float> positions;   // vertexCount * 3, file axes (z up)
  std::vector<float> normals;     // triangleCount * 9, unit components; stored as round(c * 120) clamped to int8
};
struct ModelAnimationData {
  float frameDuration = 0.1f;     // seconds per key frame
  std::vector<ModelFrameData> frames;
};
struct ModelData {
  int32_t vertexCount = 0;
  std::vector<ModelTriangleData> triangles;
  std::vector<ModelAnimationData> animations;
};
// The file's bytes, exactly as the loader reads them.
std::vector<uint8_t> EncodeModel(const ModelData& model);
bool WriteModelFile(const std::string& path, const ModelData& model);

// ---- Bitmaps (.bmp) ----
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;   // width * height * 4, top row first
  uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};
Image MakeImage(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
// 24-bit colour bitmap (bottom-up rows padded to 4 bytes, as Windows writes them).
std::vector<uint8_t> EncodeBmp24(const Image& image);
// 8-bit bitmap with a grey-ramp palette whose pixel values are the image's alpha.
std::vector<uint8_t> EncodeBmp8Alpha(const Image& image);
// Writes path (24-bit) and, when withAlpha, the companion: path minus its last
// four characters plus "_a.bmp". Alpha textures need a width that is a multiple of 4.
bool WriteTexture(const std::string& path, const Image& image, bool withAlpha);

// ---- Sounds (.wav) ----
// 16-bit PCM, little-endian, interleaved when channels is 2.
std::vector<uint8_t> EncodeWav16(int sampleRate, int channels, const std::vector<int16_t>& samples);
bool WriteWav16(const std::string& path, int sampleRate, int channels, const std::vector<int16_t>& samples);

// ---- Stage and area files (.dnmx) ----
// Plain text with the two header words unscrambled and every later byte above
// 32 shifted by the scramble offset; the inverse of what the game's reader undoes.
// Separators (bytes 0..32) are kept as they are. Returns the empty string when a
// token byte would be stored at 32 or below (plain bytes 0xD5..0xF5), since the
// reader would split the token there: keep tokens ASCII.
std::string ScrambleDnmx(const std::string& plainText);
// Shifts every token byte after the first two tokens back by the offset.
std::string UnscrambleDnmx(const std::string& scrambledText);
