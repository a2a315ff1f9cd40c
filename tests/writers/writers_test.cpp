// The writers must produce what the game's decoders read: bitmaps go through
// SDL's own decoder, models and sounds are checked field by field.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "content/writers/writers.h"
#include "settings/token.h"

namespace {

// Little-endian, built byte by byte because fields such as the float at offset 38 are not aligned.
// The top byte is widened to unsigned first: as a promoted int, a value of 0x80 or more shifted by
// 24 would not fit.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}
uint16_t U16At(const std::vector<uint8_t>& bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}
// Copies the bits instead of casting the pointer, which would break the aliasing rules.
float F32At(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t bits = U32At(bytes, offset);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

// The stream only borrows the bytes, and the 1 makes SDL close it after loading. The surface has
// pixels of its own, so a temporary vector may be passed in, but the caller must free the surface.
SDL_Surface* DecodeBmp(const std::vector<uint8_t>& bytes) {
  SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  return SDL_LoadBMP_RW(stream, 1);
}

TEST(ModelWriter, LayoutMatchesTheFileFormat) {
  ModelData model;
  model.vertexCount = 2;
  ModelTriangleData triangle;
  triangle.corners[0] = {1, 0.25f, 0.5f};
  triangle.corners[1] = {0, 1.0f, 0.0f};
  triangle.corners[2] = {1, 0.0f, 1.0f};
  model.triangles.push_back(triangle);
  ModelAnimationData animation;
  animation.frameDuration = 0.2f;
  ModelFrameData frame;
  // Positions are three floats per vertex, so 6 for two vertices. Normals are three values per
  // triangle corner, so 9 for the one triangle.
  frame.positions = {1, 2, 3, 4, 5, 6};
  frame.normals = {1, -1, 0.5f, 2, -2, 0, 0.004f, 0.996f, -1.0667f};
  animation.frames = {frame, frame};
  model.animations = {animation, ModelAnimationData{}};

  const std::vector<uint8_t> bytes = EncodeModel(model);
  // A frame is 12 bytes per vertex plus 9 normal bytes per triangle: 24 + 9 = 33.
  const size_t frameSize = 12 * 2 + 9 * 1;
  // The 40 bytes are the 36 ahead of the triangles and the 4-byte animation count behind them.
  // Then come 30 for the triangle, 8 + 66 for the first animation and 8 for the empty one, 152 in
  // all.
  ASSERT_EQ(bytes.size(), 40u + 30u + (8u + 2u * frameSize) + 8u);
  EXPECT_EQ(std::memcmp(bytes.data(), "Korvath 3D Model", 16), 0);
  EXPECT_EQ(U32At(bytes, 16), 1u);
  EXPECT_EQ(U32At(bytes, 20), 0u);
  EXPECT_EQ(U32At(bytes, 24), 0u);
  EXPECT_EQ(U32At(bytes, 28), 2u);
  EXPECT_EQ(U32At(bytes, 32), 1u);
  // Each corner takes 10 bytes, a 16-bit vertex index and two floats, so the corners start at 36,
  // 46 and 56, and the last float of the third is at 62.
  EXPECT_EQ(U16At(bytes, 36), 1u);
  EXPECT_EQ(F32At(bytes, 38), 0.25f);
  EXPECT_EQ(F32At(bytes, 42), 0.5f);
  EXPECT_EQ(U16At(bytes, 46), 0u);
  EXPECT_EQ(U16At(bytes, 56), 1u);
  EXPECT_EQ(F32At(bytes, 62), 1.0f);
  EXPECT_EQ(U32At(bytes, 66), 2u);   // animation count
  EXPECT_EQ(F32At(bytes, 70), 0.2f);
  EXPECT_EQ(U32At(bytes, 74), 2u);   // frame count
  EXPECT_EQ(F32At(bytes, 78), 1.0f);
  EXPECT_EQ(F32At(bytes, 78 + 20), 6.0f);
  // Normals are scaled by 120, rounded to nearest and clamped to a signed byte: 0.996 gives 119.52
  // and stores 120, where truncation would give 119. The 2 would be 240 and stops at 127, and
  // -1.0667 passes -128 by a hair and stays there.
  const int8_t expectedNormals[9] = {120, -120, 60, 127, -128, 0, 0, 120, -128};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(static_cast<int8_t>(bytes[78 + 24 + i]), expectedNormals[i]) << i;
  // The second, empty animation: its duration default and no frames.
  const size_t second = 78 + 2 * frameSize;
  EXPECT_EQ(F32At(bytes, second), 0.1f);
  EXPECT_EQ(U32At(bytes, second + 4), 0u);
  EXPECT_EQ(EncodeModel(model), bytes);   // deterministic
}

TEST(BitmapWriter, ColourBitmapDecodesWithPaddedRows) {
  // Width 3 gives 9-byte rows padded to 12: the case that breaks a naive writer.
  Image image = MakeImage(3, 2, 0, 0, 0);
  // The channels use separate value ranges, so swapped colours, rows or columns show up as wrong
  // numbers.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      uint8_t* pixel = image.At(x, y);
      pixel[0] = static_cast<uint8_t>(10 + x);       // red
      pixel[1] = static_cast<uint8_t>(20 + y);       // green
      pixel[2] = static_cast<uint8_t>(30 + x + y);   // blue
    }
  const std::vector<uint8_t> bytes = EncodeBmp24(image);
  // 54 bytes of headers and two padded rows of 12 make 78, and the file's own size field must
  // agree.
  EXPECT_EQ(bytes.size(), 54u + 12u * 2u);
  EXPECT_EQ(U32At(bytes, 2), bytes.size());
  SDL_Surface* surface = DecodeBmp(bytes);
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  EXPECT_EQ(surface->w, 3);
  EXPECT_EQ(surface->h, 2);
  EXPECT_EQ(surface->format->BitsPerPixel, 24);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // Steps by the surface's pitch, not by width * 3, because decoded rows may carry padding
      // too.
      const uint8_t* pixel = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 3;
      EXPECT_EQ(pixel[0], 30 + x + y) << x << "," << y;   // blue first, top row first
      EXPECT_EQ(pixel[1], 20 + y);
      EXPECT_EQ(pixel[2], 10 + x);
    }
  SDL_FreeSurface(surface);
}

TEST(BitmapWriter, AlphaCompanionHoldsAlphaAsIndexOverGreyRamp) {
  // Starts fully transparent so that only the two marked pixels differ from 0. The width of 5
  // again needs padded rows.
  Image image = MakeImage(5, 2, 255, 255, 255, 0);
  image.At(0, 0)[3] = 200;
  image.At(4, 1)[3] = 7;
  SDL_Surface* surface = DecodeBmp(EncodeBmp8Alpha(image));
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  EXPECT_EQ(surface->format->BitsPerPixel, 8);
  ASSERT_NE(surface->format->palette, nullptr);
  ASSERT_EQ(surface->format->palette->ncolors, 256);
  // Palette entry i must be grey level i, so a pixel gives the same alpha whether it is read as an
  // index or as a colour.
  EXPECT_EQ(surface->format->palette->colors[200].r, 200);
  EXPECT_EQ(surface->format->palette->colors[7].b, 7);
  const uint8_t* pixels = static_cast<const uint8_t*>(surface->pixels);
  EXPECT_EQ(pixels[0], 200);
  EXPECT_EQ(pixels[1], 0);
  // The pixel at (4, 1): one full pitch down, then 4 across.
  EXPECT_EQ(pixels[surface->pitch + 4], 7);
  SDL_FreeSurface(surface);
}

TEST(BitmapWriter, WriteTextureCreatesFoldersAndCompanion) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "dm_writers_texture";
  // Clears what an aborted run may have left, so the folders really have to be created by the
  // call.
  std::filesystem::remove_all(root);
  const std::string path = (root / "deep/er/abc.BMP").string();
  // The extension is upper case on purpose: the companion's name must still come out as abc_a.bmp.
  ASSERT_TRUE(WriteTexture(path, MakeImage(4, 4, 1, 2, 3, 4), true));
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_TRUE(std::filesystem::exists(root / "deep/er/abc_a.bmp"));
  EXPECT_FALSE(WriteFileBytes((root / "deep/er/abc.BMP/child").string(), {1}));   // a file is in the way
  std::filesystem::remove_all(root);
}

TEST(WavWriter, HeaderDescribesPcm16) {
  // Four samples over two channels are two sample frames, 8 bytes of data behind a 44-byte header.
  const std::vector<int16_t> samples = {0, -1, 32767, -32768};
  const std::vector<uint8_t> bytes = EncodeWav16(22050, 2, samples);
  ASSERT_EQ(bytes.size(), 44u + 8u);
  EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
  // The RIFF size leaves out its own tag and size field: 52 - 8 = 44.
  EXPECT_EQ(U32At(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(U16At(bytes, 20), 1u);
  EXPECT_EQ(U16At(bytes, 22), 2u);
  EXPECT_EQ(U32At(bytes, 24), 22050u);
  // Bytes per second are the rate times the block size, and a block is 2 channels of 2 bytes, so
  // 22050 * 4 = 88200.
  EXPECT_EQ(U32At(bytes, 28), 22050u * 4u);
  EXPECT_EQ(U16At(bytes, 32), 4u);
  EXPECT_EQ(U16At(bytes, 34), 16u);
  EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
  EXPECT_EQ(U32At(bytes, 40), 8u);
  // Samples start at 44, so -1 is at 46 and -32768 at 50, both in two's complement.
  EXPECT_EQ(U16At(bytes, 46), 0xFFFFu);
  EXPECT_EQ(U16At(bytes, 50), 0x8000u);
}

TEST(DnmxScramble, HeaderPlainRestShiftedAndReversible) {
  const std::string plain = "Korvath Map\r\nwidth 20\tarea_1  x~!\n";
  const std::string scrambled = ScrambleDnmx(plain);
  ASSERT_EQ(scrambled.size(), plain.size());
  // The first two words and the separators after them stay readable, 13 characters here.
  // Everything from the w of width on is shifted, except separators, which keep their place so
  // that the text still splits into the same tokens.
  EXPECT_EQ(scrambled.substr(0, 13), "Korvath Map\r\n");
  EXPECT_EQ(static_cast<unsigned char>(scrambled[13]), static_cast<unsigned char>('w' + SCRAMBLE_OFFSET));
  EXPECT_EQ(scrambled[18], ' ');
  EXPECT_EQ(scrambled[21], '\t');
  EXPECT_EQ(UnscrambleDnmx(scrambled), plain);
  // Header words that are fewer than two tokens, or text that starts with separators.
  EXPECT_EQ(ScrambleDnmx("  Korvath"), "  Korvath");
  // Empty text also gives an empty result, the same value that signals a refusal below, so a
  // caller has to look at its input to tell them apart, as WriteScrambled does.
  EXPECT_EQ(ScrambleDnmx(""), "");
}

TEST(DnmxScramble, RefusesBytesThatWouldBecomeSeparators) {
  for (int byte : {0xD5, 0xE0, 0xF5}) {
    // The a begins a third word, which puts the byte in the shifted part. Stored as a separator it
    // would cut the token in two on reading, so the whole text is refused.
    const std::string text = std::string("Korvath Area a") + static_cast<char>(byte);
    EXPECT_EQ(ScrambleDnmx(text), "") << byte;
  }
  // The neighbours still store as token bytes; in the header nothing is shifted.
  EXPECT_NE(ScrambleDnmx(std::string("Korvath Area ") + static_cast<char>(0xD4) + static_cast<char>(0xF6)), "");
  EXPECT_NE(ScrambleDnmx(std::string("Korvath") + static_cast<char>(0xE0) + " Area"), "");
}

}  // namespace
