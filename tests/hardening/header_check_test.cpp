// The header checks in front of SDL's bitmap and WAV readers: each field the
// readers trust, set to what a damaged file may hold, is refused; the kinds
// the game ships pass.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/sound_file.h"
#include "assets/texture.h"
#include "content/writers/writers.h"
#include "tests/hardening/damage.h"

namespace {

// One change to an intact file and the verdict expected for it. Each case touches a single field,
// so a wrong verdict points at the check for that field.
struct Patch {
  const char* what;
  size_t offset;                 // byte in the file
  std::vector<uint8_t> bytes;    // written there (little-endian values)
  bool usable;
};

// Takes the file by value, so the intact bytes serve every patch. A patch that reaches past the
// end makes the copy longer, with zeros in any gap.
std::vector<uint8_t> Patched(std::vector<uint8_t> file, const Patch& patch) {
  if (patch.offset + patch.bytes.size() > file.size()) file.resize(patch.offset + patch.bytes.size());
  for (size_t i = 0; i < patch.bytes.size(); ++i) file[patch.offset + i] = patch.bytes[i];
  return file;
}

// Lowest byte first: 100000 is 0x186A0 and becomes A0 86 01 00.
std::vector<uint8_t> U32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
}
std::vector<uint8_t> U16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

TEST(WavHeader, RefusesWhatTheMixerWouldMisread) {
  std::vector<int16_t> samples(100, 1000);
  // 100 samples of 2 bytes give 200 data bytes after the 44-byte header. Hence the data sizes
  // tried below: 201 is one byte more than the file holds, while 199 fits but splits a 2-byte
  // frame.
  const std::vector<uint8_t> mono = EncodeWav16(22050, 1, samples);
  // Offsets: RIFF size 4, "fmt " 12, its size 16, tag 20, channels 22, rate 24,
  // byte rate 28, block align 32, bits 34, "data" 36, data size 40.
  const Patch patches[] = {
      {"as written", 0, {'R'}, true},
      {"not RIFF", 0, {'R', 'I', 'F', 'X'}, false},
      {"not WAVE", 8, {'A', 'V', 'I', ' '}, false},
      {"RIFF size beyond the file", 4, U32(100000), false},
      {"format chunk size beyond the file", 16, U32(0x7fffffff), false},
      {"format chunk too short", 16, U32(14), false},
      {"ADPCM", 20, U16(2), false},
      {"float samples", 20, U16(3), false},
      {"extensible", 20, U16(0xfffe), false},
      {"no channels", 22, U16(0), false},
      {"six channels", 22, U16(6), false},
      {"rate zero", 24, U32(0), false},
      {"byte rate that does not match", 28, U32(1), false},
      {"zero block align", 32, U16(0), false},
      {"block align that does not match", 32, U16(3), false},
      {"8-bit samples", 34, U16(8), false},
      {"data size beyond the file", 40, U32(201), false},
      {"data size not whole frames", 40, U32(199), false},
      {"no data chunk", 36, {'d', 'a', 't', 'x'}, false},
  };
  for (const Patch& patch : patches) {
    const auto file = Patched(mono, patch);
    EXPECT_EQ(WavHeaderUsable(file.data(), file.size()), patch.usable) << patch.what;
  }
  // A second accepted kind, with another rate and two channels, so the byte rate and block align
  // must be checked against the file's own values.
  const std::vector<uint8_t> stereo = EncodeWav16(44100, 2, samples);
  EXPECT_TRUE(WavHeaderUsable(stereo.data(), stereo.size()));
  // A chunk the game does not write, before the samples, is stepped over; an odd one with its pad byte.
  std::vector<uint8_t> withList(mono.begin(), mono.begin() + 36);
  // The chunk states 3 bytes but takes 4 with its pad. A check that stepped over only 3 would look
  // for "data" one byte too early and refuse the file.
  for (uint8_t b : std::vector<uint8_t>{'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0}) withList.push_back(b);
  withList.insert(withList.end(), mono.begin() + 36, mono.end());
  // The RIFF size leaves out the first 8 bytes of the file. It must grow with the added 12 bytes:
  // 244 + 12 - 8 is 248.
  const auto riff = U32(static_cast<uint32_t>(withList.size() - 8));
  std::copy(riff.begin(), riff.end(), withList.begin() + 4);
  EXPECT_TRUE(WavHeaderUsable(withList.data(), withList.size()));
  // The cuts fall before and just after the 12-byte RIFF header, one byte short of the format
  // chunk's end, right after the data header with no samples, and one byte short of the whole
  // file.
  for (size_t cut : {size_t{0}, size_t{11}, size_t{12}, size_t{35}, size_t{44}, mono.size() - 1}) {
    EXPECT_FALSE(WavHeaderUsable(mono.data(), cut)) << "cut at " << cut;
  }
}

TEST(BitmapHeader, RefusesWhatTheDecoderWouldMisread) {
  char folder[] = "/tmp/dm_bmp_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/t.bmp";
  // Eight pixels of 3 bytes make a 24-byte row with no padding, so four rows take 96 bytes. A
  // stated width of 9 needs 28 bytes a row and 112 in all, more than the file has.
  const Image image = MakeImage(8, 4, 10, 20, 30, 40);
  const std::vector<uint8_t> colour = EncodeBmp24(image), alpha = EncodeBmp8Alpha(image);
  // Offsets: data offset 10, header size 14, width 18, height 22, planes 26,
  // bits 28, compression 30, colours used 46.
  const Patch colourPatches[] = {
      {"as written", 0, {'B'}, true},
      {"not BM", 0, {'B', 'A'}, false},
      {"core header", 14, U32(12), false},
      {"version 5 header", 14, U32(124), false},
      {"header size beyond the file", 14, U32(0x7fffffff), false},
      {"zero width", 18, U32(0), false},
      {"negative width", 18, U32(0xfffffff0), false},
      {"width too wide for the pixels", 18, U32(9), false},
      {"absurd width", 18, U32(0x40000000), false},
      {"absurd height", 22, U32(0x7fffffff), false},
      {"lowest height", 22, U32(0x80000000), false},
      {"top-down rows", 22, U32(static_cast<uint32_t>(-4)), true},
      {"two planes", 26, U16(2), false},
      {"32-bit", 28, U16(32), false},
      {"4-bit", 28, U16(4), false},
      {"RLE8", 30, U32(1), false},
      {"bit fields", 30, U32(3), false},
      {"palette on a 24-bit bitmap", 46, U32(16), false},
      {"pixels offset beyond the file", 10, U32(1 << 20), false},
      {"pixels offset inside the header", 10, U32(20), false},
  };
  // Each patch overwrites the same file, because the decoder takes a path. An image is released
  // only when decoding succeeded.
  for (const Patch& patch : colourPatches) {
    ASSERT_TRUE(WriteBytes(path, Patched(colour, patch)));
    TextureImage decoded;
    const bool usable = DecodeTextureImage(path.c_str(), false, &decoded);
    EXPECT_EQ(usable, patch.usable) << patch.what;
    if (usable) ReleaseTextureImage(&decoded);
  }
  // The companion: 8-bit with its palette.
  const std::string companion = std::string(folder) + "/t_a.bmp";
  // The loop above left its last patched bitmap here. The intact one must be back, or every
  // companion case would be refused because of the colour file.
  ASSERT_TRUE(WriteBytes(path, colour));
  const Patch alphaPatches[] = {
      {"as written", 0, {'B'}, true},
      {"257 colours", 46, U32(257), false},
      {"absurd palette", 46, U32(0x40000000), false},
      {"all 256 colours stated", 46, U32(256), true},
      {"pixels inside the palette", 10, U32(54 + 512), false},
      {"RLE8", 30, U32(1), false},
  };
  // The full palette runs from byte 54 to 1078, so a pixels offset of 54 + 512 points into its
  // middle. Stating all 256 colours matches what is there and passes; 257 is one more than 8 bits
  // can index.
  for (const Patch& patch : alphaPatches) {
    ASSERT_TRUE(WriteBytes(companion, Patched(alpha, patch)));
    TextureImage decoded;
    const bool usable = DecodeTextureImage(path.c_str(), true, &decoded);
    EXPECT_EQ(usable, patch.usable) << patch.what;
    if (usable) ReleaseTextureImage(&decoded);
  }
  // Both files go first, since rmdir removes only an empty folder.
  std::remove(path.c_str());
  std::remove(companion.c_str());
  rmdir(folder);
}

}  // namespace

// Paint programs save 24-bit bitmaps with the longer version 4 and 5 headers;
// those load as long as the pixels follow the header, as they do there.
TEST(BitmapHeader, TakesTheLongerHeadersOfPaintPrograms) {
  char folder[] = "/tmp/dm_bmp_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/v5.bmp";
  const Image image = MakeImage(8, 4, 10, 20, 30, 40);
  const std::vector<uint8_t> plain = EncodeBmp24(image);
  for (uint32_t headerSize : {108u, 124u}) {
    std::vector<uint8_t> file(plain.begin(), plain.begin() + 54);
    // Lengthens the 40-byte info header with zeros, 68 or 84 of them, between the old header and
    // the pixels.
    file.insert(file.end(), headerSize - 40, 0);
    file.insert(file.end(), plain.begin() + 54, plain.end());
    // With 108 the pixels start at 122, with 124 at 138. This is what sets the file apart from the
    // refused "version 5 header" patch, where the size says 124 but the pixels still start at 54.
    const uint32_t fileSize = static_cast<uint32_t>(file.size()), offset = 14 + headerSize;
    // Writes file size, pixels offset and header size, lowest byte first. All three must agree
    // with the longer layout.
    for (int i = 0; i < 4; ++i) {
      file[2 + i] = static_cast<uint8_t>(fileSize >> (8 * i));
      file[10 + i] = static_cast<uint8_t>(offset >> (8 * i));
      file[14 + i] = static_cast<uint8_t>(headerSize >> (8 * i));
    }
    ASSERT_TRUE(WriteBytes(path, file));
    TextureImage decoded;
    ASSERT_TRUE(DecodeTextureImage(path.c_str(), false, &decoded)) << headerSize;
    ReleaseTextureImage(&decoded);
  }
  std::remove(path.c_str());
  rmdir(folder);
}
