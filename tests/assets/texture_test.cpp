// The texture loader read back from GL: channel order, alpha combine, filters,
// mipmap levels, the gamma scale and the refusals.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/texture.h"
#include "content/writers/writers.h"
#include "fixture_files.h"
#include "gl_window.h"
#include "settings/settings.h"

namespace {

// Copies the settings on construction and puts them back on destruction, which also happens when a
// failed ASSERT leaves the test early. Declare it before changing any setting.
struct SettingsGuard {   // the loader reads the program-wide settings
  Settings saved = settings;
  ~SettingsGuard() { settings = saved; }
};

// Every pixel distinct so that a wrong row or column shows.
Image Pattern(int width, int height) {
  // Red depends on the column alone and green on the row alone, so a shifted or swapped axis
  // changes a channel. The values fit a byte at the small sizes used here; red would pass 255 from
  // column 36 on.
  Image image = MakeImage(width, height, 0, 0, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = image.At(x, y);
      pixel[0] = static_cast<uint8_t>(10 + x * 7);
      pixel[1] = static_cast<uint8_t>(20 + y * 11);
      pixel[2] = static_cast<uint8_t>(30 + x + y);
      pixel[3] = static_cast<uint8_t>(40 + x * 3 + y * 5);
    }
  return image;
}

// Reads level 0 back tightly packed, and leaves the texture bound and the pack alignment at 1.
std::vector<uint8_t> ReadTexels(GLuint id, int width, int height, GLenum format, int components) {
  std::vector<uint8_t> texels(static_cast<size_t>(width) * height * components);
  glBindTexture(GL_TEXTURE_2D, id);
  // With GL's default alignment of 4, a row of 3 RGB pixels would take 12 bytes instead of 9, and
  // the read would run past the end of the vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, texels.data());
  return texels;
}

GLint LevelWidth(GLuint id, int level) {
  // GL reports width 0 for a level that was never defined. Starting from -1 keeps a query that
  // wrote nothing from looking like that answer.
  GLint width = -1;
  glBindTexture(GL_TEXTURE_2D, id);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
  return width;
}

TEST(LoadTexture, CombinesColourAndAlphaIntoRgba) {
  REQUIRE_GL_WINDOW();
  SettingsGuard guard;
  settings.mipmapping = false;
  // All other pixels are zero, alpha included, so the single coloured pixel also shows whether row
  // and column are right.
  Image image = MakeImage(4, 4, 0, 0, 0, 0);
  image.At(1, 2)[0] = 30;   // red
  image.At(1, 2)[1] = 20;
  image.At(1, 2)[2] = 10;   // blue: stored first in the bitmap
  image.At(1, 2)[3] = 200;
  const std::string path = FixturePath("combine.bmp");
  ASSERT_TRUE(WriteTexture(path, image, true));
  GLuint id = 0;
  ASSERT_TRUE(LoadTexture(path.c_str(), &id, true));
  ASSERT_NE(id, 0u);
  const std::vector<uint8_t> texels = ReadTexels(id, 4, 4, GL_RGBA, 4);
  const uint8_t* texel = &texels[(2 * 4 + 1) * 4];   // row 2 from the top: t = 0 is the top row
  EXPECT_EQ(texel[0], 30);
  EXPECT_EQ(texel[1], 20);
  EXPECT_EQ(texel[2], 10);
  EXPECT_EQ(texel[3], 200);
  // The first pixel's alpha must stay 0, which shows that alpha comes from the companion rather
  // than being filled with 255.
  EXPECT_EQ(texels[3], 0);
  FreeTexture(&id);
}

// Bitmap rows are padded to 4 bytes: 3 colour pixels take 9 bytes stored as 12, 5 take 15 stored
// as 16, and 8 fill 24 exactly. An 8-bit companion 6 wide pads 6 to 8, so colour and alpha need
// separate row steps.
TEST(LoadTexture, EveryPixelLandsInPlaceForAnyWidth) {
  REQUIRE_GL_WINDOW();
  SettingsGuard guard;
  settings.mipmapping = false;   // glTexImage2D keeps the exact texels
  struct Case {
    int width, height;
    bool withAlpha;
  } cases[] = {{8, 4, false}, {3, 2, false}, {5, 3, false}, {8, 4, true}, {6, 2, true}, {3, 3, true}};
  for (const Case& c : cases) {
    const Image image = Pattern(c.width, c.height);
    const std::string path = FixturePath("pattern" + std::to_string(c.width) + ".bmp");
    ASSERT_TRUE(WriteTexture(path, image, c.withAlpha));
    GLuint id = 0;
    ASSERT_TRUE(LoadTexture(path.c_str(), &id, c.withAlpha)) << c.width;
    // Opaque textures are read and compared as three channels, leaving the pattern's alpha out of
    // the check.
    const int components = c.withAlpha ? 4 : 3;
    const std::vector<uint8_t> texels = ReadTexels(id, c.width, c.height, c.withAlpha ? GL_RGBA : GL_RGB, components);
    // Mismatches are counted and reported once per case, so a shifted image gives one failure
    // instead of one for each byte.
    int wrong = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        for (int k = 0; k < components; ++k)
          wrong += texels[(static_cast<size_t>(y) * c.width + x) * components + k] != image.At(x, y)[k];
    EXPECT_EQ(wrong, 0) << c.width << " x " << c.height << (c.withAlpha ? " with alpha" : " opaque");
    FreeTexture(&id);
  }
}

TEST(LoadTexture, FiltersAndMipmapsFollowTheSettings) {
  REQUIRE_GL_WINDOW();
  SettingsGuard guard;
  struct Case {
    bool mipmapping, filtering;
    GLint mag, min;
  } cases[] = {
      {false, false, GL_NEAREST, GL_NEAREST},
      {false, true, GL_LINEAR, GL_LINEAR},
      {true, false, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST},
      {true, true, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST},
  };
  const std::string path = FixturePath("filters.bmp");
  // Written once with its companion, so the same file serves both the opaque and the alpha load
  // below.
  ASSERT_TRUE(WriteTexture(path, Pattern(8, 8), true));
  for (const Case& c : cases) {
    settings.mipmapping = c.mipmapping;
    settings.filtering = c.filtering;
    for (bool withAlpha : {false, true}) {
      GLuint id = 0;
      ASSERT_TRUE(LoadTexture(path.c_str(), &id, withAlpha));
      GLint mag = 0, min = 0;
      // These queries act on the bound texture, so they rely on LoadTexture leaving the new one
      // bound. LevelWidth binds by name and does not need that.
      glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
      glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
      EXPECT_EQ(mag, c.mag) << c.mipmapping << c.filtering;
      EXPECT_EQ(min, c.min) << c.mipmapping << c.filtering;
      // The full chain 8, 4, 2, 1 with mipmapping, a single level without.
      EXPECT_EQ(LevelWidth(id, 0), 8);
      EXPECT_EQ(LevelWidth(id, 1), c.mipmapping ? 4 : 0);
      // Level 3 is the last of the chain, since 8 halved three times is 1. Checking it shows that
      // the chain is complete; GL treats a mipmapped texture with missing levels as incomplete.
      EXPECT_EQ(LevelWidth(id, 3), c.mipmapping ? 1 : 0);
      FreeTexture(&id);
    }
  }
}

TEST(LoadTexture, GammaScaleHalvesColourButNotAlpha) {
  REQUIRE_GL_WINDOW();
  SettingsGuard guard;
  settings.mipmapping = false;
  const std::string path = FixturePath("gamma.bmp");
  ASSERT_TRUE(WriteTexture(path, MakeImage(4, 4, 200, 100, 50, 180), true));
  // GL applies these scales while pixels are uploaded. The alpha scale is left alone, so 200, 100,
  // 50 should be stored as 100, 50, 25 with alpha still 180.
  glPixelTransferf(GL_RED_SCALE, 0.5f);
  glPixelTransferf(GL_GREEN_SCALE, 0.5f);
  glPixelTransferf(GL_BLUE_SCALE, 0.5f);
  GLuint withAlpha = 0, opaque = 0;
  ASSERT_TRUE(LoadTexture(path.c_str(), &withAlpha, true));
  // The second load has to come out halved as well, so the first must leave the transfer scales as
  // it found them.
  ASSERT_TRUE(LoadTexture(path.c_str(), &opaque, false));
  // The same scales act on glGetTexImage, so without this the stored red of 100 would be read back
  // as 50.
  ResetTestState();   // scales back to 1 for the read-back
  const std::vector<uint8_t> rgba = ReadTexels(withAlpha, 4, 4, GL_RGBA, 4);
  // A tolerance of 1 allows for rounding in the scaling. Alpha is compared exactly because nothing
  // scales it.
  EXPECT_NEAR(rgba[0], 100, 1);
  EXPECT_NEAR(rgba[1], 50, 1);
  EXPECT_NEAR(rgba[2], 25, 1);
  EXPECT_EQ(rgba[3], 180);
  const std::vector<uint8_t> rgb = ReadTexels(opaque, 4, 4, GL_RGB, 3);
  EXPECT_NEAR(rgb[0], 100, 1);
  EXPECT_NEAR(rgb[2], 25, 1);
  FreeTexture(&withAlpha);
  FreeTexture(&opaque);
}

// The last four characters go whatever they are, and "_a.bmp" is added in lower case: "abcdefgh"
// becomes "abcd_a.bmp". A name of exactly four leaves an empty stem, and a shorter one is refused.
// Only strings are handled, so no GL window is needed.
TEST(LoadTexture, CompanionNameCutsTheLastFourCharacters) {
  struct Case {
    const char* path;
    const char* companion;   // null: refused
  } cases[] = {
      {"textures/hud/bottle_big.bmp", "textures/hud/bottle_big_a.bmp"},
      {"abc.BMP", "abc_a.bmp"},
      {"abcdefgh", "abcd_a.bmp"},
      {".bmp", "_a.bmp"},
      {"bmp", nullptr},
  };
  for (const Case& c : cases) {
    char out[TEXTURE_PATH_SIZE];
    const bool built = TextureCompanionPath(c.path, out, sizeof out);
    EXPECT_EQ(built, c.companion != nullptr) << c.path;
    // The buffer is compared only after a success, and the null that marks a refused case never
    // reaches the string comparison.
    if (built && c.companion) {
      EXPECT_STREQ(out, c.companion);
    }
  }
  // The name and its zero must fit the buffer.
  char small[11];
  EXPECT_TRUE(TextureCompanionPath("abcd.bmp", small, sizeof small));   // "abcd_a.bmp" is 10 characters
  // One more character makes "abcde_a.bmp", 11 characters plus the zero, which is 12 bytes for a
  // buffer of 11.
  EXPECT_FALSE(TextureCompanionPath("abcde.bmp", small, sizeof small));
  const std::string longPath(TEXTURE_PATH_SIZE + 10, 'x');
  char out[TEXTURE_PATH_SIZE];
  EXPECT_FALSE(TextureCompanionPath(longPath.c_str(), out, sizeof out));
}

// On a file system that tells case apart, the writer and the loader must agree on the lower-case
// companion name, or the load fails.
TEST(LoadTexture, LoadsTheCompanionOfAnUpperCaseName) {
  REQUIRE_GL_WINDOW();
  const std::string path = FixturePath("upper.BMP");
  ASSERT_TRUE(WriteTexture(path, MakeImage(4, 4, 1, 2, 3, 99), true));   // writes upper_a.bmp
  ASSERT_TRUE(std::filesystem::exists(FixturePath("upper_a.bmp")));
  GLuint id = 0;
  ASSERT_TRUE(LoadTexture(path.c_str(), &id, true));
  // Every pixel was given alpha 99, so the first texel is enough to show that the companion was
  // read.
  EXPECT_EQ(ReadTexels(id, 4, 4, GL_RGBA, 4)[3], 99);
  FreeTexture(&id);
}

// Each refusal must return false, set the id to 0 and leave a reason in SDL's error. In the
// long-row case 22000 x 3 = 66000 bytes wraps at 65536 to a pitch of 464.
TEST(LoadTexture, RefusesMissingAndUnfitBitmaps) {
  REQUIRE_GL_WINDOW();
  const Image image = Pattern(4, 4);
  const std::string colour = FixturePath("refuse.bmp"), companion = FixturePath("refuse_a.bmp");
  struct Case {
    const char* name;
    std::vector<uint8_t> colourBytes;      // empty: no file
    std::vector<uint8_t> companionBytes;   // empty: no file
    bool withAlpha;
    const char* reason;                    // in SDL's error afterwards, for the error message
  } cases[] = {
      {"missing colour bitmap", {}, EncodeBmp8Alpha(image), true, "refuse.bmp"},
      {"missing companion", EncodeBmp24(image), {}, true, "refuse_a.bmp"},
      {"8-bit colour bitmap, opaque", EncodeBmp8Alpha(image), {}, false, "refuse.bmp has 8 bits a pixel, not 24"},
      {"8-bit colour bitmap, with alpha", EncodeBmp8Alpha(image), EncodeBmp8Alpha(image), true,
       "refuse.bmp has 8 bits a pixel, not 24"},
      {"24-bit companion", EncodeBmp24(image), EncodeBmp24(image), true, "refuse_a.bmp has 24 bits a pixel, not 8"},
      {"companion narrower", EncodeBmp24(image), EncodeBmp8Alpha(Pattern(2, 4)), true,
       "refuse_a.bmp is 2x4 pixels, not 4x4 like"},
      {"companion taller", EncodeBmp24(image), EncodeBmp8Alpha(Pattern(4, 8)), true,
       "refuse_a.bmp is 4x8 pixels, not 4x4 like"},
      {"not a bitmap", {'B', 'M', 1, 2, 3}, {}, false, "damaged"},
      // 66000-byte rows: SDL's 16-bit pitch wraps and its rows come out short.
      {"rows too long for the decoder", EncodeBmp24(MakeImage(22000, 2, 1, 2, 3)), {}, false, "damaged"},
  };
  for (const Case& c : cases) {
    // Both files are removed first, because a companion left by the previous case would turn a
    // missing file into a present one.
    std::filesystem::remove(colour);
    std::filesystem::remove(companion);
    if (!c.colourBytes.empty()) {
      ASSERT_TRUE(WriteFileBytes(colour, c.colourBytes));
    }
    if (!c.companionBytes.empty()) {
      ASSERT_TRUE(WriteFileBytes(companion, c.companionBytes));
    }
    // Starting from a nonzero id shows that the loader itself clears it on failure. The error text
    // is emptied for a similar reason, so an old message cannot match.
    GLuint id = 12345;
    SDL_ClearError();
    EXPECT_FALSE(LoadTexture(colour.c_str(), &id, c.withAlpha)) << c.name;
    EXPECT_EQ(id, 0u) << c.name;
    EXPECT_NE(std::string(SDL_GetError()).find(c.reason), std::string::npos)
        << c.name << ": \"" << SDL_GetError() << "\"";
  }
}

// SDL 1.2 keeps five arguments of 127 bytes at most: the message is built
// whole, so a long path and every number reach it (once garbage bytes).
TEST(LoadTexture, AWrongCompanionIsSaidWholeUnderALongPath) {
  REQUIRE_GL_WINDOW();
  // The folder name alone is 150 characters, already past the 127 bytes SDL keeps of one argument,
  // so a path passed as a format argument would be cut.
  const std::string folder = FixturePath(std::string(150, 'f'));
  std::filesystem::create_directories(folder);
  const std::string colour = folder + "/wrong.bmp";
  ASSERT_TRUE(WriteFileBytes(colour, EncodeBmp24(Pattern(4, 4))));
  ASSERT_TRUE(WriteFileBytes(folder + "/wrong_a.bmp", EncodeBmp8Alpha(Pattern(2, 4))));
  GLuint id = 0;
  SDL_ClearError();
  EXPECT_FALSE(LoadTexture(colour.c_str(), &id, true));
  // The whole message is compared, not a part of it, so a cut path or a wrong number anywhere in
  // it fails the test.
  EXPECT_EQ(std::string(SDL_GetError()), folder + "/wrong_a.bmp is 2x4 pixels, not 4x4 like " + colour);
  std::filesystem::remove_all(folder);
}

TEST(FreeTexture, DeletesTheNameAndIgnoresNone) {
  REQUIRE_GL_WINDOW();
  const std::string path = FixturePath("free.bmp");
  ASSERT_TRUE(WriteTexture(path, Pattern(4, 4), false));
  GLuint id = 0;
  ASSERT_TRUE(LoadTexture(path.c_str(), &id, false));
  // FreeTexture sets the caller's id to 0, so the name is copied to ask GL about it afterwards.
  const GLuint name = id;
  EXPECT_TRUE(glIsTexture(name));
  FreeTexture(&id);
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(id, 0u);
  FreeTexture(&id);   // a second release does nothing
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
