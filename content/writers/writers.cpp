// Byte-exact writers of the game's file formats. Everything is little-endian
// and built in memory first, so the same input always gives the same bytes.
#include "content/writers/writers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "assets/model.h"
#include "settings/token.h"

namespace {

// Turns models, images, sound samples and token text into their stored form. Each Encode function
// appends its fields through the Put helpers to one vector, so the order of the calls is the
// layout of the file. The Write functions encode first and then hand the finished buffer to
// WriteFileBytes, the one place here that touches the disk. The scramble pair works from string to
// string and writes nothing. No state is kept between calls.
void PutU8(std::vector<uint8_t>& out, uint8_t value) { out.push_back(value); }

// Splitting by arithmetic instead of copying memory makes the result independent of the host's
// byte order: 0x1234 is stored as 34 12.
void PutU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>((value >> shift) & 0xFF));
}

void PutI32(std::vector<uint8_t>& out, int32_t value) { PutU32(out, static_cast<uint32_t>(value)); }

void PutF32(std::vector<uint8_t>& out, float value) {
  static_assert(sizeof(float) == 4, "model files hold IEEE single floats");
  // memcpy takes the bit pattern without breaking the aliasing rules. 1.0f is 0x3F800000 and ends
  // up as 00 00 80 3F.
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  PutU32(out, bits);
}

// A normal component as the loader expects it: a signed byte of c * 120.
int8_t NormalByte(float component) {
  float scaled = std::round(component * 120.0f);
  // Written as a negation because comparisons with NaN are false. Both clamps must come before the
  // cast, since converting an out-of-range float to an integer is undefined. A component of 1
  // gives 120, while 1.1 gives 132 and is held at 127.
  if (!(scaled >= -128.0f)) scaled = -128.0f;   // also catches NaN
  if (scaled > 127.0f) scaled = 127.0f;
  return static_cast<int8_t>(scaled);
}

// BMP rows are padded to a multiple of four bytes. Five pixels at 24 bits need 15 bytes and take
// 16; at 8 bits they need 5 and take 8.
size_t Bmp24RowSize(int width) { return (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3); }
size_t Bmp8RowSize(int width) { return (static_cast<size_t>(width) + 3) & ~static_cast<size_t>(3); }

// Expects an empty buffer, as the offsets count from the start of the file, and a pixelBytes that
// already includes the row padding.
void PutBmpHeaders(std::vector<uint8_t>& out, int width, int height, uint16_t bitsPerPixel,
                   uint32_t paletteEntries, size_t pixelBytes) {
  constexpr uint32_t FILE_HEADER_SIZE = 14;
  constexpr uint32_t INFO_HEADER_SIZE = 40;
  // Palette entries take four bytes each, so pixels start at 54 without a palette and at 14 + 40 +
  // 1024 = 1078 with 256 entries.
  const uint32_t dataOffset = FILE_HEADER_SIZE + INFO_HEADER_SIZE + paletteEntries * 4;
  PutU8(out, 'B');
  PutU8(out, 'M');
  PutU32(out, dataOffset + static_cast<uint32_t>(pixelBytes));   // file size
  PutU16(out, 0);
  PutU16(out, 0);
  PutU32(out, dataOffset);
  PutU32(out, INFO_HEADER_SIZE);
  PutI32(out, width);
  PutI32(out, height);   // positive: rows stored bottom-up
  PutU16(out, 1);        // planes
  PutU16(out, bitsPerPixel);
  PutU32(out, 0);        // BI_RGB, no compression
  PutU32(out, static_cast<uint32_t>(pixelBytes));
  PutI32(out, 2835);     // 72 dpi, informational only
  PutI32(out, 2835);
  PutU32(out, paletteEntries);
  PutU32(out, 0);        // all colours important
}

// The parameter is unsigned so that bytes from 128 up don't turn negative and pass for separators.
bool IsTokenSeparator(unsigned char byte) { return byte <= 32; }

// Shifts every byte of every token after the first two by offset (added or
// removed). Separators are copied as they are.
std::string ShiftTokensAfterHeader(const std::string& text, bool scramble) {
  std::string out;
  out.reserve(text.size());
  // Starts at -1 so that the first token gets index 0; tokens 0 and 1 are then copied unchanged,
  // even when separators lead the text.
  int tokenIndex = -1;
  bool inToken = false;
  for (char ch : text) {
    const unsigned char byte = static_cast<unsigned char>(ch);
    if (IsTokenSeparator(byte)) {
      inToken = false;
      out.push_back(ch);
      continue;
    }
    if (!inToken) {
      inToken = true;
      ++tokenIndex;
    }
    if (tokenIndex < 2) {
      out.push_back(ch);
      continue;
    }
    // The casts wrap modulo 256, so subtracting exactly undoes adding. Both directions find the
    // same tokens, because separators stay unshifted and scrambling refuses any byte that would
    // become one.
    const unsigned char shifted = scramble ? static_cast<unsigned char>(byte + SCRAMBLE_OFFSET)
                                           : static_cast<unsigned char>(byte - SCRAMBLE_OFFSET);
    // A scrambled byte at or below 32 would read back as a separator and
    // split the token; such text cannot be stored.
    if (scramble && IsTokenSeparator(shifted)) return std::string();
    out.push_back(static_cast<char>(shifted));
  }
  return out;
}

}  // namespace

// Creates missing parent folders and replaces an existing file. Returns true only if every byte
// was written and the file closed without error.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path target(path);
  if (target.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) return false;
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  // An empty vector may have a null data pointer, so fwrite is skipped and an empty file still
  // counts as success.
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing flushes buffered bytes, so a full disk may show up only here. It runs before the
  // results are combined, so the handle is released after a failed write too.
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

// A 36-byte header is followed by the triangle corners at 10 bytes each, then the animations with
// their frames. Frames carry no size of their own: it follows from the header counts.
std::vector<uint8_t> EncodeModel(const ModelData& model) {
  static_assert(sizeof(MODEL_MAGIC) == 17, "the magic is 16 bytes without its zero");
  const int32_t triangleCount = static_cast<int32_t>(model.triangles.size());
  std::vector<uint8_t> out;
  for (int i = 0; i < 16; ++i) PutU8(out, static_cast<uint8_t>(MODEL_MAGIC[i]));
  PutI32(out, 1);   // version
  PutI32(out, 0);   // reserved
  PutI32(out, 0);
  PutI32(out, model.vertexCount);
  PutI32(out, triangleCount);
  for (const ModelTriangleData& triangle : model.triangles) {
    for (const ModelCornerData& corner : triangle.corners) {
      PutU16(out, corner.vertex);
      PutF32(out, corner.s);
      PutF32(out, corner.t);
    }
  }
  PutI32(out, static_cast<int32_t>(model.animations.size()));
  // A negative count would become a huge size_t, hence the test. With 4 vertices and 2 triangles a
  // frame has 12 floats and 18 normal bytes, 66 bytes in all; surplus values in the frame are
  // ignored.
  const size_t positionCount = model.vertexCount > 0 ? static_cast<size_t>(model.vertexCount) * 3 : 0;
  const size_t normalCount = static_cast<size_t>(triangleCount) * 9;
  for (const ModelAnimationData& animation : model.animations) {
    PutF32(out, animation.frameDuration);
    PutI32(out, static_cast<int32_t>(animation.frames.size()));
    for (const ModelFrameData& frame : animation.frames) {
      // Missing values are written as zero so the record always has its size.
      for (size_t i = 0; i < positionCount; ++i)
        PutF32(out, i < frame.positions.size() ? frame.positions[i] : 0.0f);
      for (size_t i = 0; i < normalCount; ++i)
        PutU8(out, static_cast<uint8_t>(NormalByte(i < frame.normals.size() ? frame.normals[i] : 0.0f)));
    }
  }
  return out;
}

bool WriteModelFile(const std::string& path, const ModelData& model) {
  return WriteFileBytes(path, EncodeModel(model));
}

// A zero or negative dimension becomes 0, which gives an image without pixels.
Image MakeImage(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  Image image;
  image.width = width > 0 ? width : 0;
  image.height = height > 0 ? height : 0;
  image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = r;
    image.rgba[i + 1] = g;
    image.rgba[i + 2] = b;
    image.rgba[i + 3] = a;
  }
  return image;
}

// Alpha is dropped here; EncodeBmp8Alpha stores it separately.
std::vector<uint8_t> EncodeBmp24(const Image& image) {
  const size_t rowSize = Bmp24RowSize(image.width);
  std::vector<uint8_t> out;
  out.reserve(54 + rowSize * image.height);
  PutBmpHeaders(out, image.width, image.height, 24, 0, rowSize * image.height);
  // Goes from the last row to the first, to match the positive height in the header.
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* pixel = image.At(x, y);
      PutU8(out, pixel[2]);
      PutU8(out, pixel[1]);
      PutU8(out, pixel[0]);
    }
    for (size_t pad = static_cast<size_t>(image.width) * 3; pad < rowSize; ++pad) PutU8(out, 0);
  }
  return out;
}

std::vector<uint8_t> EncodeBmp8Alpha(const Image& image) {
  const size_t rowSize = Bmp8RowSize(image.width);
  std::vector<uint8_t> out;
  out.reserve(54 + 1024 + rowSize * image.height);
  PutBmpHeaders(out, image.width, image.height, 8, 256, rowSize * image.height);
  // The palette maps index n to grey n, so alpha bytes can serve directly as pixel indices. The
  // counter is an int because a uint8_t could never reach 256.
  for (int grey = 0; grey < 256; ++grey) {
    const uint8_t level = static_cast<uint8_t>(grey);
    PutU8(out, level);   // blue
    PutU8(out, level);   // green
    PutU8(out, level);   // red
    PutU8(out, 0);
  }
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) PutU8(out, image.At(x, y)[3]);
    for (size_t pad = static_cast<size_t>(image.width); pad < rowSize; ++pad) PutU8(out, 0);
  }
  return out;
}

// The colour file is written first and stays on disk if the companion then fails.
bool WriteTexture(const std::string& path, const Image& image, bool withAlpha) {
  if (!WriteFileBytes(path, EncodeBmp24(image))) return false;
  if (!withAlpha) return true;
  // The game cuts the last four characters whatever they are, so do the same.
  if (path.size() < 4) return false;
  // "sky.bmp" gives "sky_a.bmp", but "sky.jpeg" gives "sky._a.bmp", as exactly four characters go.
  const std::string companion = path.substr(0, path.size() - 4) + "_a.bmp";
  return WriteFileBytes(companion, EncodeBmp8Alpha(image));
}

// The sample vector counts values over all channels. For 100 samples the data takes 200 bytes, the
// RIFF size is 236, and the file has 244, since that size leaves out its own first 8 bytes.
std::vector<uint8_t> EncodeWav16(int sampleRate, int channels, const std::vector<int16_t>& samples) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  const uint16_t blockAlign = static_cast<uint16_t>(channels * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  PutU32(out, 36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutU32(out, 16);   // fmt chunk size
  PutU16(out, 1);    // PCM
  PutU16(out, static_cast<uint16_t>(channels));
  PutU32(out, static_cast<uint32_t>(sampleRate));
  // Stereo at 22050 Hz has a block of 4 bytes and so 88200 bytes per second.
  PutU32(out, static_cast<uint32_t>(sampleRate) * blockAlign);   // bytes per second
  PutU16(out, blockAlign);
  PutU16(out, 16);   // bits per sample
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  PutU32(out, dataBytes);
  // The cast keeps the two's complement bits: -2 is stored as FE FF.
  for (int16_t sample : samples) PutU16(out, static_cast<uint16_t>(sample));
  return out;
}

bool WriteWav16(const std::string& path, int sampleRate, int channels, const std::vector<int16_t>& samples) {
  return WriteFileBytes(path, EncodeWav16(sampleRate, channels, samples));
}

// Success keeps the length of the text, so an empty result from non-empty input means it could not
// be stored.
std::string ScrambleDnmx(const std::string& plainText) { return ShiftTokensAfterHeader(plainText, true); }

// Refuses nothing, unlike the other direction.
std::string UnscrambleDnmx(const std::string& scrambledText) { return ShiftTokensAfterHeader(scrambledText, false); }
